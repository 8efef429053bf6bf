// The printer stream a job must produce, built straight from the command
// tables and the booklet's page order, independently of the program's code.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folix::testing {

// The set-up sequence, step by step as the command table lists it: on A4
// the page size after the reset and the halves at columns 6 and 101; for
// UTF-8 text Windows 3.1 Latin 1 at the end.
std::string expectedSetUp(bool duplex, bool wrap, bool lineFeedAsCrLf, bool a4 = false, bool utf8 = false);

// (left page, right page) of every side in the order sent; pass 2 of a
// simplex job follows pass 1 directly.
std::vector<std::pair<int, int>> expectedSides(int pageCount, bool duplex);

// A side: the right half, then the left half, then the form feed. A half
// with no text (nullopt) contributes nothing.
std::string expectedSide(const std::optional<std::string>& left, const std::optional<std::string>& right,
                         bool a4 = false);

}  // namespace folix::testing
