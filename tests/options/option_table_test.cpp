#include "options/option_table.h"

#include <set>

#include <gtest/gtest.h>

namespace folix {
namespace {

// A help line longer than the screen wraps and pushes the banner out of
// sight; every option added later must keep to one row.
TEST(OptionTable, EveryHelpLineFitsOneScreenRow) {
  for (const TextValue& line : helpLines()) EXPECT_LE(line.size(), 79u) << line;
}

// Two rows under one name would make the second unreachable.
TEST(OptionTable, NamesAndLettersAreUnique) {
  std::set<std::string> longNames;
  std::set<char> slashLetters;
  std::set<char> dashLetters;
  for (const OptionRow& row : optionTable()) {
    EXPECT_TRUE(longNames.insert(std::string(row.longName)).second) << row.longName;
    for (const char letter : row.slashLetters) EXPECT_TRUE(slashLetters.insert(letter).second) << row.longName;
    for (const char letter : row.dashLetters) EXPECT_TRUE(dashLetters.insert(letter).second) << row.longName;
  }
}

}  // namespace
}  // namespace folix
