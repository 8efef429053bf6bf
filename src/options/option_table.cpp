#include "options/option_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "text/text_decoder.h"

namespace folix {

namespace {

constexpr int defaultSectionSheets = 8;
constexpr int mostSectionSheets = 32;

using Value = std::optional<std::string_view>;

// A number of sheets: any number of digits (past the largest allowed value
// they change nothing), taken as the nearest allowed value; none means 8.
TextValue setSections(OptionChoices& c, bool on, Value value) {
  if (!on) {
    c.job.sectionSheets = 0;
    return {};
  }
  if (!value) {
    c.job.sectionSheets = defaultSectionSheets;
    return {};
  }
  if (value->empty() || value->find_first_not_of("0123456789") != std::string_view::npos) {
    return "a number of sheets (1 to 32), not '" + TextValue(*value) + "'";
  }
  int sheets = 0;
  for (const char digit : *value) sheets = std::min(sheets * 10 + (digit - '0'), mostSectionSheets + 1);
  c.job.sectionSheets = std::clamp(sheets, 1, mostSectionSheets);
  return {};
}

TextValue setOutput(OptionChoices& c, bool, Value value) {
  if (value->find_first_not_of(" \t") == std::string_view::npos) return "a file, a device, LPT1, LPT2 or lp:QUEUE";
  c.job.outputName = TextValue(*value);
  c.job.outputGiven = true;
  return {};
}

TextValue setPrinter(OptionChoices& c, bool, Value value) {
  c.job.outputName = "lp:" + TextValue(*value);
  c.job.outputGiven = true;
  return {};
}

// PDF or PCL 5 whatever the output would choose (a queue that takes both).
TextValue setLanguage(OptionChoices& c, bool, Value value) {
  if (sameNameIgnoringCase(*value, "pdf")) {
    c.job.language = LanguageChoice::pdf;
  } else if (sameNameIgnoringCase(*value, "pcl")) {
    c.job.language = LanguageChoice::pcl5;
  } else {
    return "pdf or pcl, not '" + TextValue(*value) + "'";
  }
  return {};
}

// Known at once, so that a misspelt name stops the run before any prompt.
TextValue setEncoding(OptionChoices& c, bool, Value value) {
  if (!knowsEncoding(std::string(*value))) {
    return "an encoding iconv knows (latin1, cp1252, utf-16 ...), not '" + TextValue(*value) + "'";
  }
  c.job.encoding = TextValue(*value);
  return {};
}

// Whole seconds, 0 for no limit; a day at most, so that a typo of many
// digits is no limit of its own.
TextValue setQueueWait(OptionChoices& c, bool, Value value) {
  if (value->empty() || value->find_first_not_of("0123456789") != std::string_view::npos) {
    return "a number of seconds (0 for no limit), not '" + TextValue(*value) + "'";
  }
  long long seconds = 0;
  for (const char digit : *value) seconds = std::min(seconds * 10 + (digit - '0'), 86400LL);
  c.job.queueWaitSeconds = static_cast<int>(seconds);
  return {};
}

// A length in millimetres, as "0.1", "-2" or "1.25" (no exponent, no
// blanks), within most of either sign.
bool readMillimetres(std::string_view text, double most, double& millimetres) {
  if (text.empty() || text.find_first_not_of("-0123456789.") != std::string_view::npos) return false;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  if (std::abs(value) > most) return false;
  millimetres = value + 0.0;
  return true;
}

// The paper's thickness: more than a few millimetres is no paper.
TextValue setCreep(OptionChoices& c, bool, Value value) {
  double thickness = 0;
  if (!readMillimetres(*value, 5, thickness) || thickness < 0) {
    return "a paper thickness in mm (0 to 5, for example 0.1), not '" + TextValue(*value) + "'";
  }
  c.job.creepMillimetres = thickness;
  return {};
}

// X,Y in millimetres; whether the text then stays on the sheet is checked
// once the paper is known.
TextValue setBackOffset(OptionChoices& c, bool, Value value) {
  const std::size_t comma = value->find(',');
  double right = 0;
  double down = 0;
  if (comma == std::string_view::npos || !readMillimetres(value->substr(0, comma), 50, right) ||
      !readMillimetres(value->substr(comma + 1), 50, down)) {
    return "X,Y in mm (-50 to 50 each, for example 0.5,-1), not '" + TextValue(*value) + "'";
  }
  c.job.backOffsetRight = right;
  c.job.backOffsetDown = down;
  return {};
}

TextValue setSecondPass(OptionChoices& c, bool, Value value) {
  if (sameNameIgnoringCase(*value, "reverse")) {
    c.job.secondPass = SecondPassOrder::reverse;
  } else if (sameNameIgnoringCase(*value, "forward")) {
    c.job.secondPass = SecondPassOrder::forward;
  } else {
    return "reverse or forward, not '" + TextValue(*value) + "'";
  }
  return {};
}

// The most sheets a job can have: no page table holds more pages.
constexpr int mostSheetNumber = 1000000000 / 4;

// One sheet number: digits only, from 1; a number of more digits than any
// job's sheets is taken as that many, which the job refuses by name.
bool readSheetNumber(std::string_view text, int& number) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  long long n = 0;
  for (const char digit : text) n = std::min(n * 10 + (digit - '0'), static_cast<long long>(mostSheetNumber));
  number = static_cast<int>(n);
  return number >= 1;
}

// "3" or "2,5-7": sheet numbers and ranges, comma separated.
TextValue setSheets(OptionChoices& c, bool, Value value) {
  std::vector<SheetRange> ranges;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = std::min(value->find(',', start), value->size());
    const std::string_view item = value->substr(start, comma - start);
    const std::size_t dash = item.find('-');
    SheetRange range;
    const bool read = dash == std::string_view::npos
                          ? readSheetNumber(item, range.first) && readSheetNumber(item, range.last)
                          : readSheetNumber(item.substr(0, dash), range.first) &&
                                readSheetNumber(item.substr(dash + 1), range.last) && range.first <= range.last;
    if (!read) return "sheet numbers from 1 such as 3 or 2,5-7, not '" + TextValue(*value) + "'";
    ranges.push_back(range);
    if (comma == value->size()) break;
    start = comma + 1;
  }
  c.job.sheets = std::move(ranges);
  return {};
}

TextValue setLpt2(OptionChoices& c, bool on, Value) {
  if (on) {
    c.job.outputName = "Lpt2";
  } else if (c.job.outputName == "Lpt2") {
    c.job.outputName = "LPT1";
  }
  return {};
}

// The flags, each a field of the job's options or of the choices.
#define FOLIX_JOB_FLAG(field)            \
  [](OptionChoices& c, bool on, Value) { \
    c.job.field = on;                    \
    return TextValue{};                  \
  }
#define FOLIX_RUN_FLAG(field)            \
  [](OptionChoices& c, bool on, Value) { \
    c.field = on;                        \
    return TextValue{};                  \
  }

const std::array<OptionRow, 27> rows{{
    {"file-name", "F", "", OptionValue::none, "", "prints file name at top of page", FOLIX_JOB_FLAG(showFileName),
     true},
    {"page-numbers", "P", "", OptionValue::none, "", "prints page numbers", FOLIX_JOB_FLAG(showPageNumbers), true},
    {"date", "D", "", OptionValue::none, "", "prints current date on every page", FOLIX_JOB_FLAG(showDate), true},
    {"count", "C", "", OptionValue::none, "", "only reports required physical page count", FOLIX_JOB_FLAG(countOnly),
     true},
    {"lpt2", "2", "", OptionValue::none, "", "print to LPT2", setLpt2, true},
    {"ask-output", "A", "", OptionValue::none, "", "prompt for alternate file to print to",
     FOLIX_JOB_FLAG(askAlternateOutput), true},
    {"wrap", "W", "", OptionValue::none, "", "set line wrap on", FOLIX_JOB_FLAG(wrapLines), true},
    {"duplex", "X", "", OptionValue::none, "", "print on HP compatible duplex printer", FOLIX_JOB_FLAG(duplex), true},
    {"sections", "B", "", OptionValue::optional, "N", "fold in sections of n sheets (8 if no n)", setSections, true},
    {"sound", "S", "", OptionValue::none, "", "sound on", FOLIX_JOB_FLAG(soundOn), true},
    {"output", "", "o", OptionValue::required, "FILE", "print into FILE, a device, LPT1, LPT2 or lp:QUEUE", setOutput},
    {"printer", "", "dP", OptionValue::required, "QUEUE", "print to the CUPS queue QUEUE (as lp -d, lpr -P)",
     setPrinter},
    {"title", "", "", OptionValue::required, "TEXT", "the name in the header line instead of the file's",
     [](OptionChoices& c, bool, Value value) {
       c.job.title = TextValue(*value);
       return TextValue{};
     }},
    {"encoding", "", "", OptionValue::required, "NAME", "the text's encoding (latin1, cp1252, utf-16 ...)",
     setEncoding},
    {"language", "", "", OptionValue::required, "pdf|pcl", "the printer language; a .pdf name gives PDF", setLanguage},
    {"queue-wait", "", "", OptionValue::required, "SECONDS", "how long a queue's job may stall (0: no limit)",
     setQueueWait},
    {"creep", "", "", OptionValue::required, "T", "move inner sheets' pages T mm a sheet toward the fold", setCreep},
    {"marks", "", "", OptionValue::none, "", "print fold marks, and collation marks with /B", FOLIX_JOB_FLAG(marks),
     true},
    {"right-to-left", "", "", OptionValue::none, "", "bind on the right: page 1 on the left half",
     FOLIX_JOB_FLAG(rightToLeft), true},
    {"back-offset", "", "", OptionValue::required, "X,Y", "move every inner side X mm right and Y mm down",
     setBackOffset},
    {"second-pass", "", "", OptionValue::required, "ORDER", "inner sides reverse (last sheet first) or forward",
     setSecondPass},
    {"turn-back", "", "", OptionValue::none, "", "print the inner sides upside down", FOLIX_JOB_FLAG(turnBack), true},
    {"sheets", "", "", OptionValue::required, "LIST", "print only these sheets (3 or 2,5-7), both sides", setSheets,
     false, false},
    {"test-sheet", "", "", OptionValue::none, "", "print two sheets that show how the printer stacks",
     FOLIX_JOB_FLAG(testSheet), false, false},
    {"no-config", "", "", OptionValue::none, "", "read no configuration file", FOLIX_RUN_FLAG(noConfig), false, false},
    {"help", "H?", "h?H", OptionValue::none, "", "provides this help message (also /?, -?)", FOLIX_RUN_FLAG(help),
     false, false},
    {"version", "", "", OptionValue::none, "", "prints folix and its version", FOLIX_RUN_FLAG(version), false, false},
}};

#undef FOLIX_JOB_FLAG
#undef FOLIX_RUN_FLAG

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && sameNameIgnoringCase(text.substr(0, start.size()), start);
}

// Every name a long option can be given by, with the reading it has.
struct LongName {
  TextValue name;
  const OptionRow* row;
  bool on;
};

std::vector<LongName> longNames() {
  std::vector<LongName> names;
  for (const OptionRow& row : rows) names.push_back({TextValue(row.longName), &row, true});
  for (const OptionRow& row : rows) {
    if (row.negatable) names.push_back({"no-" + TextValue(row.longName), &row, false});
  }
  return names;
}

// The column the help's long names start in, and the one its texts do.
constexpr std::size_t longColumn = 7;
constexpr std::size_t textColumn = 24;

TextValue slashForm(const OptionRow& row) {
  if (row.slashLetters.empty()) return {};
  TextValue form = "/" + TextValue(row.slashLetters.substr(0, 1));
  if (row.value == OptionValue::optional) form += "n";
  return form;
}

TextValue longForm(const OptionRow& row) {
  TextValue form = "--" + TextValue(row.longName);
  if (row.value == OptionValue::optional) form += "[=" + TextValue(row.valueName) + "]";
  if (row.value == OptionValue::required) form += "=" + TextValue(row.valueName);
  return form;
}

TextValue padded(TextValue text, std::size_t width) {
  text.resize(std::max(width, text.size() + 1), ' ');
  return text;
}

}  // namespace

std::span<const OptionRow> optionTable() { return rows; }

const OptionRow* rowOfSlashLetter(char letter) {
  const char upper = upperCase(std::string_view(&letter, 1)).front();
  for (const OptionRow& row : rows) {
    if (row.slashLetters.find(upper) != std::string_view::npos) return &row;
  }
  return nullptr;
}

const OptionRow* rowOfDashLetter(char letter) {
  for (const OptionRow& row : rows) {
    if (row.dashLetters.find(letter) != std::string_view::npos) return &row;
  }
  return nullptr;
}

LongMatch matchLongName(std::string_view name) {
  LongMatch match = exactLongName(name);
  if (match.row != nullptr || name.empty()) return match;
  std::vector<LongName> found;
  for (const LongName& candidate : longNames()) {
    if (startsWithIgnoringCase(candidate.name, name)) found.push_back(candidate);
  }
  if (found.size() == 1) return {found.front().row, found.front().on, {}};
  for (const LongName& candidate : found) {
    if (!match.candidates.empty()) match.candidates += ", ";
    match.candidates += "--" + candidate.name;
  }
  return match;
}

LongMatch exactLongName(std::string_view name) {
  for (const LongName& candidate : longNames()) {
    if (sameNameIgnoringCase(candidate.name, name)) return {candidate.row, candidate.on, {}};
  }
  return {};
}

std::vector<TextValue> helpLines() {
  std::vector<TextValue> lines;
  TextValue usage = "Usage: folix filename";
  for (const OptionRow& row : rows) {
    if (!row.slashLetters.empty()) usage += " [" + slashForm(row) + "]";
  }
  lines.push_back(usage);
  for (const OptionRow& row : rows) {
    TextValue shortForms = slashForm(row);
    for (const char letter : row.dashLetters) {
      if (!shortForms.empty()) shortForms += ",";
      shortForms += "-" + TextValue(1, letter);
      // The letters the old help did not name stay out of its column.
      if (!row.slashLetters.empty()) break;
    }
    lines.push_back(padded(padded(shortForms, longColumn) + longForm(row), textColumn) + TextValue(row.help));
  }
  lines.push_back("folix - prints standard input; -- ends the options");
  lines.push_back("--no-NAME turns off a flag, as NAME = no does in ~/.config/folix/folix.conf");
  lines.push_back("Folders in filename may be given with / or \\ (docs/notes.txt, docs\\notes.txt)");
  return lines;
}

std::vector<TextValue> completionWords() {
  std::vector<TextValue> words;
  for (const LongName& name : longNames()) {
    words.push_back("--" + name.name + (name.on && name.row->value == OptionValue::required ? "=" : ""));
  }
  for (const OptionRow& row : rows) {
    for (const char letter : row.dashLetters) {
      if (letter != '?') words.push_back("-" + TextValue(1, letter));
    }
    if (!row.slashLetters.empty()) words.push_back("/" + TextValue(row.slashLetters.substr(0, 1)));
  }
  return words;
}

}  // namespace folix
