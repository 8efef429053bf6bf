// What a page is, written down here on its own terms so that the program's
// code is never its own judge: the rows a text fills, where a page must
// end, and what well-formed UTF-8 is.
#pragma once

#include <cstdint>
#include <string_view>

#include "pagination/page_analysis.h"
#include "pagination/page_table.h"

namespace folix::fuzz {

inline constexpr char lineFeed = '\n';
inline constexpr char carriageReturn = '\r';
inline constexpr char formFeed = '\f';
inline constexpr std::int64_t rowsPerPage = 66;
inline constexpr std::int64_t rowWidth = 80;
inline constexpr int pageLimit = 512;

// The bytes of page p of text as table places them.
std::string_view pageBytes(const PageTable& table, std::string_view text, int p);

// Every rule of a page table the analysis of text made: its entries, and
// every page ending exactly where the next must begin (a form feed, the
// 66th row, a wrapped line cut at its row), the last at the end of the
// text unless limitShown says the 512-page limit cut it. utf8: the text
// was taken as UTF-8, each character one column.
void checkPageTable(const PageAnalysis& pages, std::string_view text, bool wrap, bool utf8, bool limitShown);

// UTF-8 as it is defined: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool wellFormedUtf8(std::string_view text);
bool beyondAscii(std::string_view text);

}  // namespace folix::fuzz
