// What binding asks of each side beyond its pages: creep toward the fold,
// fold and collation marks, and the offset of the inner sides, and the
// check that they leave the text on the sheet.
#pragma once

#include <vector>

#include "booklet/booklet_order.h"
#include "options/job_options.h"
#include "printer/paper_table.h"
#include "printer/side_placement.h"
#include "text/text_value.h"

namespace folix {

// The nearest the text may come to the fold.
inline constexpr double foldClearanceMillimetres = 2;

// The side as it prints: with right-to-left binding its two pages
// exchanged, so that page 1 lies on the left half of the first side.
BookletSide boundSide(const JobOptions& options, BookletSide side);

// Where side's halves stand and which marks it carries, as options ask,
// on paper (the paper table's row). upsideDown: the side prints turned
// half round (--turn-back), so that its page's right and down are the
// sheet's left and up.
SidePlacement sidePlacement(const JobOptions& options, const PaperType& paper, const BookletSide& side,
                            bool upsideDown = false);

// Why options cannot bind a booklet of bookletPages pages on paper, and
// what they would allow, in two lines; none when they can. A creep that brings the
// innermost sheet's text nearer the fold than foldClearanceMillimetres
// names the largest creep the sections allow; a back offset that moves
// the inner sides' text off the printable area (the logical page across,
// the sheet down) or that near the fold names the offsets that fit.
std::vector<TextValue> bindingRefusal(const JobOptions& options, const PaperType& paper, int bookletPages);

// What the options of binding put in effect, as /C and the transcript say
// it ("creep 0.1 mm a sheet; marks; right to left"); empty for none.
TextValue bindingSummary(const JobOptions& options);

}  // namespace folix
