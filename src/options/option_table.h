// Every option of the program, one row each: the command line, the help,
// the configuration file and the bash completion all read this table, so
// that an option is added in one place.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "options/job_options.h"
#include "text/text_value.h"

namespace folix {

// What the options of one run ask for: the job's options, and the requests
// that end the run before any job.
struct OptionChoices {
  JobOptions job;
  bool help = false;
  bool version = false;
  bool noConfig = false;
};

enum class OptionValue { none, optional, required };

struct OptionRow {
  // "--file-name"'s "file-name"; every option has one.
  std::string_view longName;
  // The letters after "/" that name it ("F"; "H?" for the help), in upper
  // case; empty when it has no slash form.
  std::string_view slashLetters;
  // The letters after "-" that name it ("o"), case as typed; empty for none.
  std::string_view dashLetters;
  OptionValue value = OptionValue::none;
  // What the value is, for the help: "FILE", "N".
  std::string_view valueName;
  std::string_view help;
  // Sets in choices what the option asks for. on is false for "--no-NAME"
  // and a "no" in the configuration file (flags only); value is the text
  // given with the option, if any. The words of the refusal when the value
  // cannot be taken, else the empty text.
  TextValue (*set)(OptionChoices& choices, bool on, std::optional<std::string_view> value);
  // A flag that "--no-NAME" and "NAME = no" turn off.
  bool negatable = false;
  // May be a key of the configuration file.
  bool inConfig = true;
};

// The rows in the order the help lists them.
std::span<const OptionRow> optionTable();

// The row whose slash letter is letter (any case); null when none is.
const OptionRow* rowOfSlashLetter(char letter);
// The row whose dash letter is letter (case as typed); null when none is.
const OptionRow* rowOfDashLetter(char letter);

// How a long name given on the command line reads, with getopt_long's
// rules: an exact name (in any letter case) wins, else the one name that
// starts with it; "no-" before a negatable flag's name turns it off.
struct LongMatch {
  const OptionRow* row = nullptr;  // null: unknown or ambiguous
  bool on = true;
  // The names it could be when it is ambiguous, "--" included, comma
  // separated.
  TextValue candidates;
};
LongMatch matchLongName(std::string_view name);

// The row whose long name is exactly name (any letter case), for a key of
// the configuration file: no prefixes, so that a later option cannot
// change what a key means. on is false for "no-NAME" of a negatable flag.
LongMatch exactLongName(std::string_view name);

// The lines of the help: the usage line, one line a row, and the notes.
std::vector<TextValue> helpLines();

// The words a shell completes for the options: every "--name" ("--name="
// for one that takes a value), "--no-name", "-o" and "/F".
std::vector<TextValue> completionWords();

}  // namespace folix
