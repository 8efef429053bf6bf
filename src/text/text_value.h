// Texts are byte strings: any byte may occur, NUL included, and nothing
// terminates them. Positions in the operations below are 1-based, as the
// program counts them everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folix {

using TextValue = std::string;

// Copy in which only a-z become A-Z; bytes above 127 stay as they are.
TextValue upperCase(std::string_view text);

// Copy without the leading run of blanks (32) and NULs (0); a tab ends it.
TextValue trimLeft(std::string_view text);

// Copy without the trailing run of blanks.
TextValue trimRight(std::string_view text);

// Copy without blanks and tabs at either end.
TextValue trimBlanksAndTabs(std::string_view text);

// Copy in which only A-Z become a-z.
TextValue lowerCase(std::string_view text);

// The first n bytes, or the whole text when n is at least its length.
TextValue leftPart(std::string_view text, std::int64_t n);

// 1-based index of the first occurrence of pattern at or after start; 0 when
// there is none, when start is below 1 or when it lies beyond the end.
std::int64_t searchText(std::string_view text, std::string_view pattern, std::int64_t start = 1);

// n copies of the first byte of text (empty for n <= 0 or an empty text).
TextValue copiesOf(std::int64_t n, std::string_view text);

// n blanks (empty for n <= 0).
TextValue blanks(std::int64_t n);

// Copies piece over line from the 1-based start, never past the end of line:
// line keeps its length. A start of 0 or less, or beyond the end, changes
// nothing.
void overlayText(TextValue& line, std::int64_t start, std::string_view piece);

// c with A-Z as a-z.
char lowerAscii(char c);

// Equality without regard to ASCII letter case, as names are compared.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// Decimal digits of n without leading zeros, "-" first when negative, no
// blank on either side.
TextValue numberText(std::int64_t n);

}  // namespace folix
