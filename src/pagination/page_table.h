// Where every printed page starts in the input file.
#pragma once

#include <array>
#include <cstdint>

namespace folix {

inline constexpr int maxPages = 512;
inline constexpr int linesPerPage = 66;
// Columns of a row of a half as the printer fills it before it wraps a
// line: the rows of a wrapped line count them.
inline constexpr int halfRowWidth = 81;
// Characters of the header line.
inline constexpr int headerLineWidth = 80;

// Entries 0 to 513 of 1-based byte positions. Entry k (1 <= k <= pageCount)
// is the first byte of page k, entry pageCount + 1 one past the last byte of
// the last page, and every entry above it is 0: page p has text exactly when
// entry p + 1 is not 0.
using PageTable = std::array<std::int64_t, maxPages + 2>;

}  // namespace folix
