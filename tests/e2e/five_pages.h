// The text most whole-job tests print: five pages of CR LF text, the first
// four ended by form feeds, so a booklet of eight pages with three blank.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "expected_stream.h"

namespace folix::testing {

inline const std::string kFivePages[] = {"first page\r\n", "second\r\npage\r\n", "third\r\n", "fourth\r\n",
                                         "fifth\r\n"};

inline std::string fivePageText() {
  std::string text;
  for (int i = 0; i < 5; ++i) text += kFivePages[i] + (i < 4 ? "\f" : "");
  return text;
}

// The text of a page, or nothing for the blank pages past the fifth.
inline std::optional<std::string> pageText(int page) {
  if (page > 5) return std::nullopt;
  return kFivePages[page - 1];
}

// The sides, as (left page, right page), with those pages on them.
inline std::string sidesOf(const std::vector<std::pair<int, int>>& sides) {
  std::string s;
  for (const auto& [left, right] : sides) s += expectedSide(pageText(left), pageText(right));
  return s;
}

}  // namespace folix::testing
