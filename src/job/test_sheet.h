// The test sheet: two sheets printed as a booklet is, whose sides say in
// large letters which sheet and side they are, so that one look at the
// printed pair tells how the printer stacks its second pass.
#pragma once

#include <string>

#include "job/machine.h"
#include "options/job_options.h"
#include "os/input_file.h"

namespace folix {

// The name a test sheet job shows (a queue's job, the messages).
inline constexpr const char* kTestSheetName = "test sheet";

// The options a test sheet prints with: the user's output, passes, order
// and turn; none of a text's (header lines, wrapping, sections, a reprint's
// sheets), which would change its pages.
JobOptions testSheetOptions(JobOptions options);

// The text of its eight pages, each ended by a form feed. Each page shows,
// from its top: an arrow to the top edge, the side's word (FRONT for an
// outer side, BACK for an inner one) and the sheet's number in letters
// drawn of "#", the same in a line of text, and what to do: on an outer
// side, to read the inner sides; on an inner side, the front it should
// stand behind and the options that mend it when it does not (the other
// turn, the other order; with /X, the printer's binding).
std::string testSheetText(const JobOptions& options);

// Opens input on the test sheet's text, kept in the machine's temporary
// folder as a stream's copy is.
Status openTestSheet(Machine& machine, const JobOptions& options, InputFile& input);

}  // namespace folix
