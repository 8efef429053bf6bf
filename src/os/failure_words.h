// The cause of a failure in words, for the line under the error message: a
// newcomer reads what failed and the name involved, as the user gave it,
// without knowing what the numbers mean.
#pragma once

#include <string>
#include <string_view>

#include "os/system.h"

namespace folix {

// A name as the words show it: as given, trailing blanks dropped.
std::string shownName(std::string_view name);

// What an errno means, as the C library says it ("Input/output error").
std::string systemWords(int err);

// The first folder on the way to name (as name spells it) that does not
// exist or is no folder, and whether it is there at all; empty when every
// folder on the way is one. With caseBlind, a folder counts in any letter
// case, as input names are looked up.
struct MissingFolder {
  std::string name;
  bool exists = false;  // there, but not a folder
};
MissingFolder missingFolderOf(System& system, std::string_view name, bool caseBlind);

// The words for a name the system refuses as too long. The name itself is
// not repeated: thousands of bytes of it would push the message off the
// screen; its length says what is wrong.
std::string tooLongWords(std::string_view name);

enum class OpenFor : bool { reading, writing };

// The words for an open of name that failed with err: "My Docs is a
// folder", "There is no folder nofolder", "No permission to read
// notes.txt". caseBlind as for missingFolderOf.
std::string openFailureWords(System& system, int err, std::string_view name, OpenFor purpose, bool caseBlind);

}  // namespace folix
