// What the command line says: the input name, and the options in any of
// their forms (/P, --page-numbers, -o FILE), each read through the option
// table.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "options/option_table.h"
#include "os/system.h"
#include "text/text_value.h"

namespace folix {

// One option as given, to be applied after those of the configuration
// file, so that the command line wins.
struct OptionSetting {
  const OptionRow* row = nullptr;
  bool on = true;
  std::optional<TextValue> value;
};

// The command line once read.
struct CommandLine {
  // As typed; "-" for standard input; empty when the command line names no
  // file.
  TextValue inputName;
  // The options, in the order given.
  std::vector<OptionSetting> settings;
  // What the settings alone ask for.
  OptionChoices choices;
  // Why the words cannot be read ("Unknown option /Q", "Two file names: a,
  // b"); empty when they can.
  TextValue refusal;
};

// True for a word that is a path on this machine: it names an existing file,
// or the part before its last "/" names an existing folder other than "/".
using PathTest = std::function<bool(const TextValue& word)>;

// Reads the words after the program's name.
// - A word that isPath accepts is a file name, so the "/h" of
//   "/home/ann/notes.txt" is no option; so is "-", standard input.
// - "--" ends the options: every word after it is a file name.
// - "--name", "--name=value", "--name value" are long options, read with
//   getopt_long's rules (any letter case, unique prefixes).
// - "-o FILE", "-oFILE", "-h" are dash options, getopt's way.
// - Any other word that starts with "/" holds slash options, in any case
//   and run together ("/P/D"); the letters after an option's letter are not
//   read ("/PX" is /P, "/HELP" the help), except the digits after "/B".
// - In a word that holds a "/" after its start and is no path, the part
//   from that "/" on holds options when it reads as options
//   ("NOTES.TXT/P"); otherwise the word is a file name.
// Several file names where none is a path are one name, joined by blanks
// (a name with blanks typed without quotes); several where one is a path
// are refused. An unknown option and a value an option cannot take are
// refused too; the first refusal is kept.
CommandLine readCommandLine(const std::vector<TextValue>& words, const PathTest& isPath);

// Applies the settings in order.
void applySettings(const std::vector<OptionSetting>& settings, OptionChoices& choices);

// The path test of the running machine: a file that exists, or an
// existing folder other than the root before the last "/", asked through
// system.
PathTest machinePathTest(System& system);

// The words after the program's name, each as it came.
std::vector<TextValue> argumentsFrom(int argc, const char* const* argv);

// The words joined by one blank, leading blanks and tabs removed.
TextValue commandTailFrom(const std::vector<TextValue>& arguments);
TextValue commandTailFrom(int argc, const char* const* argv);

// The names are the same when equal without trailing blanks and without
// regard to letter case.
bool sameName(const TextValue& a, const TextValue& b);

}  // namespace folix
