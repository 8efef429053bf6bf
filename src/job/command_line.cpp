#include "job/command_line.h"

#include <algorithm>

#include "platform/name_resolution.h"

namespace folix {

namespace {
bool holds(const TextValue& text, const char* option) { return searchText(text, option) != 0; }

constexpr int defaultSectionSheets = 8;
constexpr int mostSectionSheets = 32;

// The digits right after the first "/B"; 0 when there is no "/B".
int sectionSheetsIn(const TextValue& commandText) {
  const std::int64_t at = searchText(commandText, "/B");
  if (at == 0) return 0;
  auto digit = static_cast<std::size_t>(at + 1);  // 0-based, just past "/B"
  if (digit >= commandText.size() || commandText[digit] < '0' || commandText[digit] > '9') {
    return defaultSectionSheets;
  }
  int sheets = 0;
  for (; digit < commandText.size() && commandText[digit] >= '0' && commandText[digit] <= '9'; ++digit) {
    // Any number of digits: past the largest allowed value they change
    // nothing.
    sheets = std::min(sheets * 10 + (commandText[digit] - '0'), mostSectionSheets + 1);
  }
  return std::clamp(sheets, 1, mostSectionSheets);
}

}  // namespace

TextValue nameFromCommandLine(const TextValue& commandText) {
  const TextValue trimmed = trimLeft(commandText);
  if (!trimmed.empty() && trimmed.front() == '/') return {};
  const std::int64_t slash = searchText(trimmed, "/");
  return slash == 0 ? trimmed : leftPart(trimmed, slash - 1);
}

void applyOptions(const TextValue& commandText, JobOptions& options) {
  // A plain search in the upper-case text: "/PX" holds "/P" and no "/X", and
  // an option given twice acts once.
  if (holds(commandText, "/D")) options.showDate = options.headerEnabled = true;
  if (holds(commandText, "/F")) options.showFileName = options.headerEnabled = true;
  if (holds(commandText, "/P")) options.showPageNumbers = options.headerEnabled = true;
  if (holds(commandText, "/C")) options.countOnly = true;
  if (holds(commandText, "/2")) options.outputName = "Lpt2";
  if (holds(commandText, "/W")) options.wrapLines = true;
  if (holds(commandText, "/S")) options.soundOn = true;
  if (holds(commandText, "/X")) options.duplex = true;
  if (holds(commandText, "/A")) options.askAlternateOutput = true;
  options.sectionSheets = sectionSheetsIn(commandText);
}

bool asksForHelp(const TextValue& commandText) { return holds(commandText, "/H") || holds(commandText, "/?"); }

bool sameName(const TextValue& a, const TextValue& b) { return sameNameIgnoringCase(trimRight(a), trimRight(b)); }

}  // namespace folix
