// File-name completion at a prompt, as a shell offers it: what a Tab can add
// to a name typed so far, and the names it could become.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folix {

struct NameCompletion {
  // Bytes to add to what was typed: the longest part that every candidate
  // shares, without regard to letter case; after the only candidate, a "/"
  // when it is a folder.
  std::string addition;
  // The entries that the last part of the name could become, in byte
  // order, folders with a "/" after them.
  std::vector<std::string> candidates;
};

// Completes the last part of typed (after its last "/" or "\") from the
// entries of its folder, which is found as names are resolved: letter case
// does not count. Entries that start with "." are offered only when the
// typed part does so too.
NameCompletion completeName(std::string_view typed);

}  // namespace folix
