// What a page is, written down here on its own terms so that the program's
// code is never its own judge: the rows a text fills, where a page must
// end, and what well-formed UTF-8 is.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pagination/page_analysis.h"
#include "pagination/page_table.h"

namespace folix::fuzz {

inline constexpr char lineFeed = '\n';
inline constexpr char carriageReturn = '\r';
inline constexpr char formFeed = '\f';
inline constexpr std::int64_t rowsPerPage = 66;
// A row of a half: 81 columns, as the printer fills it.
inline constexpr std::int64_t rowWidth = 81;
// The header line's columns.
inline constexpr std::int64_t headerWidth = 80;
inline constexpr int pageLimit = 512;

// For every byte of text, whether it never reaches the printer: the bytes
// of every escape form of a terminal (an ESC alone included), the control
// bytes other than BS, TAB, LF, FF and CR, and DEL, and in UTF-8 text the
// C1 control characters.
std::vector<bool> omittedBytes(std::string_view text, bool utf8 = false);

// The bytes of page p of text as table places them.
std::string_view pageBytes(const PageTable& table, std::string_view text, int p);

// Every rule of a page table the analysis of text made: its entries, and
// every page ending exactly where the next must begin (a form feed, the
// 66th row, a wrapped line cut at its row), the last at the end of the
// text unless limitShown says the 512-page limit cut it; every page's
// checksum that of its bytes. utf8: the text was taken as UTF-8, each
// character the columns of what prints of it. limited: the analysis had the 512-page limit
// (the booklet folds as one), else any number of pages.
void checkPageTable(const PageAnalysis& pages, std::string_view text, bool wrap, bool utf8, bool limitShown,
                    bool limited);

// UTF-8 as it is defined: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool wellFormedUtf8(std::string_view text);
bool beyondAscii(std::string_view text);

}  // namespace folix::fuzz
