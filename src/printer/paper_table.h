// The papers a booklet is laid out for: one row each, with the sheet's size,
// the PCL code that selects it and where the two halves of a side stand.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "os/system_paper.h"

namespace folix {

enum class PaperSize { letter, a4, other };

// One paper of the table. Columns are those of the 16.66-pitch print,
// counted from the left edge of the landscape logical page (column 0 at
// 0.19 in); a half runs halfColumns + 1 columns from its first, its right
// margin at the right edge of first + halfColumns.
struct PaperType {
  PaperSize size;
  std::string_view name;
  PaperMillimetres millimetres;  // portrait, as the locale gives them
  double widthInches;            // of the landscape sheet
  double heightInches;
  // The PCL page size command's value; 0 to leave the printer's paper.
  int pclPageSize;
  int leftHalf;
  int rightHalf;
  // The last column the landscape logical page holds.
  int lastColumn;
};

inline constexpr int halfColumns = 80;

// Letter: the layout that has always been sent, no page size command. A4
// (page size 26): the fold lies at 5.85 in; with column 0 at 0.19 in and
// 16.66 columns an inch, halves at 6-86 and 101-181 end 0.43 in before the
// fold and start 0.41 in after it, the 14-column gutter of letter.
inline constexpr PaperType paperTypes[] = {
    {PaperSize::letter, "letter", {216, 279}, 11.0, 8.5, 0, 0, 95, 176},
    {PaperSize::a4, "a4", {210, 297}, 11.69, 8.27, 26, 6, 101, 188},
};

static_assert(paperTypes[1].rightHalf + halfColumns <= paperTypes[1].lastColumn, "the right half must fit the A4 page");
static_assert(paperTypes[1].rightHalf - paperTypes[1].leftHalf == paperTypes[0].rightHalf - paperTypes[0].leftHalf,
              "A4 keeps the gutter of letter");

// The paper the printer holds.
struct Paper {
  PaperSize size = PaperSize::letter;
  // As configured ("a4", "letter", "legal", "210x297 mm"), for messages.
  std::string name = "letter";
};

// The row a paper is laid out by: its own, or letter's for a paper the
// table lacks.
const PaperType& layoutOf(PaperSize size);

// The paper a libpaper name means; case does not matter.
Paper paperNamed(std::string_view name);

// The choice, in order: the name libpaper gives (an empty name counts as
// none), then the locale's paper, then letter.
Paper choosePaper(const std::optional<std::string>& libpaperName, const std::optional<PaperMillimetres>& localePaper);

}  // namespace folix
