// Every PCL 5 command the program sends, as the printer receives it. The
// writer composes its streams from these and the tests build the streams
// they expect from them. (PCL: ESC, a parameterised character, a group
// character, then value and parameter pairs; a lower-case parameter chains
// another command of the same group, an upper-case one ends the sequence,
// so the case of every letter matters.)
#pragma once

#include <string>
#include <string_view>

namespace folix::pcl5 {

// Printer reset: the printer's user defaults, any partly composed page out,
// temporary macros deleted.
inline constexpr std::string_view reset =
    "\x1B"
    "E";
// Landscape orientation, then line spacing 5.45/48 in: one "&l" sequence,
// chained by the lower-case "o".
inline constexpr std::string_view landscapeLineSpacing = "\x1B&l1o5.45C";
// Reverse landscape (the page turned half round), then the line spacing
// again: a new orientation puts the line spacing, the pitch's column width
// and the margins back to the printer's defaults, and the cursor to the
// top of the page.
inline constexpr std::string_view reverseLandscapeLineSpacing = "\x1B&l3o5.45C";
// Fixed spacing, 16.66 characters an inch.
inline constexpr std::string_view compressedPitch = "\x1B(s0p16.66H";
inline constexpr std::string_view perforationSkipOff = "\x1B&l0L";
inline constexpr std::string_view duplexShortEdge = "\x1B&l2S";
inline constexpr std::string_view endOfLineWrapOn = "\x1B&s0C";
inline constexpr std::string_view topMarginTwoLines = "\x1B&l2E";
inline constexpr std::string_view clearHorizontalMargins =
    "\x1B"
    "9";
// Line termination: a line feed alone moves to the start of the next line.
inline constexpr std::string_view lineFeedAsCrLf = "\x1B&k2G";
inline constexpr std::string_view windowsLatin1 = "\x1B(19U";
inline constexpr std::string_view pc8 = "\x1B(10U";
// Ends a side.
inline constexpr std::string_view formFeed = "\f";
// Starts every macro command.
inline constexpr std::string_view macroPrefix = "\x1B&f";

inline std::string number(int n) { return std::to_string(n); }

// Page size; the value selects the paper (26 is A4).
inline std::string pageSize(int code) { return "\x1B&l" + number(code) + "A"; }
// Left margin at the left edge of column left, right margin at the right
// edge of column right (columns count from 0): "&a" # "l" # "M".
inline std::string margins(int left, int right) { return "\x1B&a" + number(left) + "l" + number(right) + "M"; }
// The cursor to (row, column): the row comes first in the command.
inline std::string cursorTo(int row, int column) { return "\x1B&a" + number(row) + "r" + number(column) + "C"; }

// A macro's identifier command ends with an upper-case "Y", so the start of
// its definition is a sequence of its own.
inline std::string macroDefine(int id) {
  return std::string(macroPrefix) + number(id) + "Y" + std::string(macroPrefix) + "0X";
}
// Stops the definition, then makes the macro temporary (gone at the next
// reset), each sequence repeating the identifier.
inline std::string macroEnd(int id) {
  return std::string(macroPrefix) + number(id) + "y1X" + std::string(macroPrefix) + number(id) + "y9X";
}
// Executes (not calls) the macro, so that the margins it sets stay in force.
inline std::string macroExecute(int id) { return std::string(macroPrefix) + number(id) + "y2X"; }

// The horizontal motion index in 1/120 in: 1/600 in, the column width for
// margins finer than the print's columns. Margins stay
// where they are set whatever the index later, and selecting the print's
// pitch again (compressedPitch) gives its columns back.
inline constexpr std::string_view fineColumns = "\x1B&k0.2H";
// The cursor to row 0, its column kept; a carriage return then takes it to
// the left margin, wherever that stands.
inline constexpr std::string_view cursorToFirstRow = "\x1B&a0R";
inline constexpr std::string_view carriageReturn = "\r";
// The cursor down (up when negative) by decipoints (1/720 in).
inline std::string cursorDown(int decipoints) {
  return "\x1B&a" + std::string(decipoints < 0 ? "-" : "+") + number(decipoints < 0 ? -decipoints : decipoints) + "V";
}
// The cursor to x PCL units (1/300 in) right of the logical page's left
// edge and y down from the top margin, the highest place it takes.
inline std::string cursorToUnits(int x, int y) { return "\x1B*p" + number(x) + "x" + number(y) + "Y"; }
// A solid black rectangle of width by height PCL units from the cursor,
// which stays.
inline std::string filledRectangle(int width, int height) {
  return "\x1B*c" + number(width) + "a" + number(height) + "b0P";
}

// The margin macro of each half.
inline constexpr int leftHalfMacro = 1;
inline constexpr int rightHalfMacro = 2;

}  // namespace folix::pcl5
