#include "job/test_sheet.h"

#include <array>
#include <string_view>
#include <vector>

#include "booklet/booklet_order.h"
#include "os/stream_copy.h"

namespace folix {

namespace {

constexpr int kHalfColumns = 81;
constexpr int kTestSheetPages = 8;

// Letters of 5 by 7 dots, only those the test sheet draws.
struct Glyph {
  char letter;
  std::array<std::string_view, 7> rows;
};

constexpr Glyph kGlyphs[] = {
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'^', {"..#..", ".###.", "#####", "..#..", "..#..", "..#..", "..#.."}},
};

const Glyph& glyphOf(char letter) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.letter == letter) return glyph;
  }
  return kGlyphs[0];
}

std::string centred(const std::string& line) {
  const std::size_t pad = line.size() < kHalfColumns ? (kHalfColumns - line.size()) / 2 : 0;
  return std::string(pad, ' ') + line;
}

// The word in letters of "#", each dot across columns columns and down rows
// rows (a column is about half as wide as a row is high), centred in the
// half; then an empty line.
void drawWord(std::string_view word, int columns, int rows, std::string& page) {
  for (int dotRow = 0; dotRow < 7; ++dotRow) {
    std::string line;
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (k > 0) line += std::string(static_cast<std::size_t>(columns), ' ');
      for (const char dot : glyphOf(word[k]).rows[static_cast<std::size_t>(dotRow)]) {
        line += std::string(static_cast<std::size_t>(columns), dot == '#' ? '#' : ' ');
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    for (int copy = 0; copy < rows; ++copy) page += centred(line) + "\r\n";
  }
  page += "\r\n";
}

std::string sideName(SheetFace face, int sheet) {
  return std::string(face == SheetFace::outer ? "FRONT " : "BACK ") + std::to_string(sheet);
}

std::vector<std::string> whatToDo(const JobOptions& options, SheetFace face, int sheet) {
  if (face == SheetFace::outer) {
    return {"Test sheet " + std::to_string(sheet) + " of 2, outer side.",
            "Its back tells whether the second pass came out right."};
  }
  std::vector<std::string> lines = {"This side should be behind " + sideName(SheetFace::outer, sheet) + "."};
  if (options.duplex) {
    lines.push_back("Upside down: set the printer to turn the sheets on the short edge.");
    return lines;
  }
  lines.push_back(options.turnBack ? "Upside down: leave out --turn-back." : "Upside down: use --turn-back.");
  const char* otherOrder =
      options.secondPass == SecondPassOrder::reverse ? "--second-pass=forward" : "--second-pass=reverse";
  lines.push_back("Behind " + sideName(SheetFace::outer, 3 - sheet) + ": use " + otherOrder + ".");
  return lines;
}

std::string pageOf(const JobOptions& options, SheetFace face, int sheet) {
  std::string page;
  drawWord("^", 2, 2, page);
  page += centred("TOP EDGE") + "\r\n\r\n";
  drawWord(face == SheetFace::outer ? "FRONT" : "BACK", 2, 2, page);
  drawWord(std::to_string(sheet), 4, 3, page);
  page += centred(sideName(face, sheet)) + "\r\n\r\n";
  for (const std::string& line : whatToDo(options, face, sheet)) page += centred(line) + "\r\n";
  return page + "\f";
}

}  // namespace

JobOptions testSheetOptions(JobOptions options) {
  options.showDate = options.showFileName = options.showPageNumbers = false;
  options.wrapLines = false;
  options.sectionSheets = 0;
  options.sheets.clear();
  return options;
}

std::string testSheetText(const JobOptions& options) {
  // Both pages of a side say which side it is: the sides as a duplex
  // booklet of two sheets lays them out.
  std::array<std::string, kTestSheetPages + 1> pages;
  for (const BookletSide& side : bookletOrder(kTestSheetPages, true)) {
    pages[static_cast<std::size_t>(side.leftPage)] = pages[static_cast<std::size_t>(side.rightPage)] =
        pageOf(options, side.face, side.sheet);
  }
  std::string text;
  for (int page = 1; page <= kTestSheetPages; ++page) text += pages[static_cast<std::size_t>(page)];
  return text;
}

Status openTestSheet(Machine& machine, const JobOptions& options, InputFile& input) {
  int copy = -1;
  if (const Status s = copyTextToFile(machine.system, testSheetText(options), machine.temporaryFolder, copy); !s.ok()) {
    return s;
  }
  return input.adopt(copy, kTestSheetName);
}

}  // namespace folix
