// The booklet as its printing sees it: what the user asked, what the
// analysis found, and the name its header lines show.
#pragma once

#include <string_view>

#include "options/job_options.h"
#include "pagination/page_analysis.h"
#include "printer/paper_table.h"

namespace folix {

struct BookletJob {
  const JobOptions& options;
  const PageAnalysis& pages;
  // The pages found raised to a multiple of 4: the booklet's pages.
  int bookletPages = 4;
  // The input name as the header lines show it.
  std::string_view fileName;
  // What the status row calls the output ("PDF"), right of the gauge; empty
  // for the printer stream of old.
  std::string_view outputLabel = {};
  // The paper the sides are laid out for: where their halves and marks stand.
  PaperSize paper = PaperSize::letter;
};

}  // namespace folix
