// Small builders of text files and readers of page tables for the pagination
// tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagination/page_table.h"

namespace folix::testing {

// count copies of piece, end to end.
inline std::string repeated(const std::string& piece, std::int64_t count) {
  std::string text;
  for (std::int64_t i = 0; i < count; ++i) text += piece;
  return text;
}

// count bytes c.
inline std::string run(char c, std::int64_t count) { return std::string(static_cast<std::size_t>(count), c); }

// Entry 1 up to the last entry that is not 0: the page starts and the end
// entry of a well-formed table. A stray entry above the end, or a 0 below
// it, shows up in the list.
inline std::vector<std::int64_t> pageStarts(const PageTable& table) {
  std::size_t last = table.size() - 1;
  while (last > 0 && table[last] == 0) --last;
  return std::vector<std::int64_t>(table.begin() + 1, table.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

}  // namespace folix::testing
