#include "options/command_line.h"

#include <algorithm>

#include "os/files.h"
#include "os/name_resolution.h"

namespace folix {

namespace {

bool holds(const TextValue& text, const char* option) { return searchText(text, option) != 0; }

constexpr int defaultSectionSheets = 8;
constexpr int mostSectionSheets = 32;

// The digits right after the first "/B"; 0 when there is no "/B".
int sectionSheetsIn(const TextValue& optionText) {
  const std::int64_t at = searchText(optionText, "/B");
  if (at == 0) return 0;
  auto digit = static_cast<std::size_t>(at + 1);  // 0-based, just past "/B"
  if (digit >= optionText.size() || optionText[digit] < '0' || optionText[digit] > '9') {
    return defaultSectionSheets;
  }
  int sheets = 0;
  for (; digit < optionText.size() && optionText[digit] >= '0' && optionText[digit] <= '9'; ++digit) {
    // Any number of digits: past the largest allowed value they change
    // nothing.
    sheets = std::min(sheets * 10 + (optionText[digit] - '0'), mostSectionSheets + 1);
  }
  return std::clamp(sheets, 1, mostSectionSheets);
}

bool isWord(const TextValue& word, std::initializer_list<const char*> spellings) {
  for (const char* spelling : spellings) {
    if (sameNameIgnoringCase(word, spelling)) return true;
  }
  return false;
}

bool isHelpWord(const TextValue& word) { return isWord(word, {"--help", "-h", "-?"}); }
bool isVersionWord(const TextValue& word) { return isWord(word, {"--version"}); }
bool isLanguageWord(const TextValue& word) { return isWord(word, {"--language=pcl", "--language=pdf"}); }

}  // namespace

CommandLine readCommandLine(const std::vector<TextValue>& allWords, const PathTest& isPath) {
  CommandLine line;
  std::vector<TextValue> words;
  for (const TextValue& word : allWords) {
    if (!isLanguageWord(word)) {
      words.push_back(word);
    } else {
      line.language = isWord(word, {"--language=pdf"}) ? LanguageChoice::pdf : LanguageChoice::pcl5;
    }
  }
  std::size_t nameWord = words.size();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (isHelpWord(words[i])) line.help = true;
    if (isVersionWord(words[i])) line.version = true;
    if (nameWord == words.size() && !isHelpWord(words[i]) && !isVersionWord(words[i]) && isPath(words[i])) {
      nameWord = i;
    }
  }

  if (nameWord < words.size()) {
    line.inputName = words[nameWord];
    std::vector<TextValue> others;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i != nameWord) others.push_back(words[i]);
    }
    line.optionText = upperCase(commandTailFrom(others));
  } else {
    const TextValue tail = commandTailFrom(words);
    bool named = !tail.empty();
    for (const TextValue& word : words) {
      if (isHelpWord(word) || isVersionWord(word)) named = false;
    }
    if (named) line.inputName = nameFromCommandLine(tail);
    line.optionText = upperCase(tail);
  }
  if (asksForHelp(line.optionText)) line.help = true;
  return line;
}

PathTest machinePathTest(System& system) {
  // A folder whose only "/" is the first one ("/P", "/home") stands in the
  // root: such a word is as likely a run of options as a path, so it takes
  // more than the root to make it a path.
  return [&system](const TextValue& word) {
    if (fileExists(system, word)) return true;
    const std::size_t slash = word.rfind('/');
    return slash != TextValue::npos && slash > 0 && !holdsNul(word) &&
           isFolderBelowRoot(system, resolveName(system, word.substr(0, slash)));
  };
}

TextValue commandTailFrom(const std::vector<TextValue>& arguments) {
  TextValue tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail.push_back(' ');
    tail += arguments[i];
  }
  const std::size_t start = tail.find_first_not_of(" \t");
  return start == TextValue::npos ? TextValue{} : tail.substr(start);
}

TextValue commandTailFrom(int argc, const char* const* argv) { return commandTailFrom(argumentsFrom(argc, argv)); }

std::vector<TextValue> argumentsFrom(int argc, const char* const* argv) {
  std::vector<TextValue> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

TextValue nameFromCommandLine(const TextValue& commandTail) {
  const TextValue trimmed = trimLeft(commandTail);
  if (!trimmed.empty() && trimmed.front() == '/') return {};
  const std::int64_t slash = searchText(trimmed, "/");
  return slash == 0 ? trimmed : leftPart(trimmed, slash - 1);
}

void applyOptions(const TextValue& optionText, JobOptions& options) {
  // A plain search in the upper-case text: "/PX" holds "/P" and no "/X", and
  // an option given twice acts once.
  if (holds(optionText, "/D")) options.showDate = true;
  if (holds(optionText, "/F")) options.showFileName = true;
  if (holds(optionText, "/P")) options.showPageNumbers = true;
  if (holds(optionText, "/C")) options.countOnly = true;
  if (holds(optionText, "/2")) options.outputName = "Lpt2";
  if (holds(optionText, "/W")) options.wrapLines = true;
  if (holds(optionText, "/S")) options.soundOn = true;
  if (holds(optionText, "/X")) options.duplex = true;
  if (holds(optionText, "/A")) options.askAlternateOutput = true;
  options.sectionSheets = sectionSheetsIn(optionText);
}

bool asksForHelp(const TextValue& optionText) { return holds(optionText, "/H") || holds(optionText, "/?"); }

bool sameName(const TextValue& a, const TextValue& b) { return sameNameIgnoringCase(trimRight(a), trimRight(b)); }

}  // namespace folix
