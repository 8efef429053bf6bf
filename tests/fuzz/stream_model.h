// What the printer must receive, written down here on its own terms so
// that the program's code is never its own judge: the set-up, the sides in
// booklet order, each half's commands, header line and text (tabs as
// blanks, colour sequences left out, UTF-8 through the symbol sets), and
// the reset.
#pragma once

#include <string>
#include <string_view>

#include "fuzz/fuzz_choices.h"
#include "pagination/page_table.h"

namespace folix::fuzz {

// Every byte of stream, the printer stream of a booklet of bookletPages
// pages whose first analysedPages pages pageTable places in text, with
// the options of c and inputName in its header lines; utf8: the text goes
// out through the symbol sets. passesAreJobs: the output made each pass a
// job of its own (a print queue), which ends with its reset; the second
// then has its own set-up. Every page of text must print once, whole.
void checkStream(std::string_view stream, const PageTable& pageTable, const std::string& inputName, int bookletPages,
                 int analysedPages, std::string_view text, const Choices& c, bool utf8, bool passesAreJobs);

}  // namespace folix::fuzz
