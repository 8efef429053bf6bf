// What the command line says: the input name, and the options looked for in
// the rest of it.
#pragma once

#include <functional>
#include <vector>

#include "options/job_options.h"
#include "os/system.h"
#include "text/text_value.h"

namespace folix {

// The command line once read.
struct CommandLine {
  // As typed; empty when the command line names no file.
  TextValue inputName;
  // Upper case; the text in which the two-character options are looked for.
  TextValue optionText;
  // --help, -h or -? (any letter case) among the words, or /H or /? in the
  // option text.
  bool help = false;
  // --version (any letter case) among the words.
  bool version = false;
  // --language=pcl or --language=pdf (any letter case) among the words: the
  // last one counts.
  LanguageChoice language = LanguageChoice::automatic;
};

// True for a word that is a path on this machine: it names an existing file,
// or the part before its last "/" names an existing folder other than "/".
using PathTest = std::function<bool(const TextValue& word)>;

// Reads the words after the program's name. The first word that isPath
// accepts is the input name, and the options come from the other words only,
// so the "/h" of "/home/ann/notes.txt" is no option. When no word is a path,
// the words joined by one blank form the command tail, and the name is the
// text of that tail (leading blanks and NULs removed) before its first "/",
// blanks before that "/" included; none when the tail starts with "/". The
// words --help, -h, -? and --version are never the name, and the words
// --language=pcl and --language=pdf are neither the name nor in the tail.
CommandLine readCommandLine(const std::vector<TextValue>& words, const PathTest& isPath);

// The path test of the running machine: a file that exists, or an
// existing folder other than the root before the last "/", asked through
// system.
PathTest machinePathTest(System& system);

// The words after the program's name, each as it came.
std::vector<TextValue> argumentsFrom(int argc, const char* const* argv);

// The words joined by one blank, leading blanks and tabs removed.
TextValue commandTailFrom(const std::vector<TextValue>& arguments);
TextValue commandTailFrom(int argc, const char* const* argv);

// The input name of a command tail (case as typed): the text (leading blanks
// and NULs removed) before its first "/", blanks before that "/" included;
// empty when the text starts with "/".
TextValue nameFromCommandLine(const TextValue& commandTail);

// Sets in options what each option found in the upper-case optionText asks
// for. "/B" may be followed by the sheets of a section, 1 to 32; a bare "/B"
// means 8 and a number out of range the nearest allowed one.
void applyOptions(const TextValue& optionText, JobOptions& options);

// True when optionText holds "/H" or "/?".
bool asksForHelp(const TextValue& optionText);

// The names are the same when equal without trailing blanks and without
// regard to letter case.
bool sameName(const TextValue& a, const TextValue& b);

}  // namespace folix
