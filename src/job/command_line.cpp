#include "job/command_line.h"

#include "platform/name_resolution.h"

namespace folix {

namespace {
bool holds(const TextValue& text, const char* option) { return searchText(text, option) != 0; }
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
}

bool asksForHelp(const TextValue& commandText) { return holds(commandText, "/H") || holds(commandText, "/?"); }

bool sameName(const TextValue& a, const TextValue& b) { return sameNameIgnoringCase(trimRight(a), trimRight(b)); }

}  // namespace folix
