// The one pass over the input file that finds where every printed page
// starts.
#pragma once

#include <cstdint>
#include <string_view>

#include "os/input_file.h"
#include "pagination/page_scanner.h"
#include "pagination/page_table.h"
#include "terminal/console.h"

namespace folix {

inline constexpr std::int64_t readBlockSize = 16384;

// What the first bytes of a file say it holds.
enum class TextContent {
  text,
  // No byte at all: nothing to print.
  empty,
  // A NUL byte among the first 64 KiB, as grep and less tell a binary file.
  binary,
};

// What the analysis found.
struct PageAnalysis {
  // For an empty or binary file nothing else is filled in.
  TextContent content = TextContent::text;
  PageTable pageTable{};
  // The pages found, at least 1 (at most the limit); the booklet rounds
  // them up to a multiple of 4.
  int pagesFound = 0;
  // The limit left text out.
  bool limitReached = false;
  // The pages the whole text needs: pagesFound, or when the limit left text
  // out and the rules asked for it, the count of them all, as sections
  // would print them (wrapped, their UTF-8 decided by the whole text).
  std::int64_t textPages = 0;
  // The text's length as it was analysed.
  std::int64_t textLength = 0;
  // Screen row of the analysis display, reused while printing.
  int statusRow = 0;
  // A line feed without a carriage return right before it (Unix line ends)
  // in the text that will print: the printer is then told to take a line
  // feed as CR LF.
  bool bareLineFeeds = false;
  // The text that will print, headerText included, reads as UTF-8
  // (Utf8Census: UTF-8 beyond ASCII, but for a few stray bytes at most):
  // it goes to the printer transcoded, and its columns were counted by
  // what prints of each character.
  bool utf8Text = false;
  // The text that will print holds no byte beyond ASCII.
  bool asciiText = false;
  // What the booklet will not show as the text has it.
  TextSummary summary;
};

// How lines count: with wrapLines, a line takes one row per lineWidth
// columns of its width as the printer advances them; without, every line
// takes one row.
struct LineRules {
  bool wrapLines = false;
  int lineWidth = halfRowWidth;
  // What prints on every page besides the text (the header's file name
  // when it shows): it takes part in the choice of UTF-8.
  std::string_view headerText;
  // The most pages, and whether the pages past them are counted.
  PageLimit limit;
  // Each page's checksum, for the printing to check the bytes it reads.
  bool checksums = true;
  // A binary file is not analysed (its content says so).
  bool refuseBinary = true;
};

// Opens inputName as input (unless input is open already, on the copy of a
// text that came as a stream), reads it from its first byte to its last and
// fills result, drawing the analysis display and its gauge. Succeeds with
// input still open on the file, for the print run to read the very file
// that was analysed, and the cursor at the start of a line below the
// display. An empty or binary file is said to be so in result, with
// nothing drawn. When the file cannot be opened or read, or was cut while
// it was read (62), gives that failure with input closed and result
// untouched.
Status analyzePages(std::string_view inputName, LineRules rules, InputFile& input, Console& console,
                    PageAnalysis& result);

}  // namespace folix
