// The state of one job, owned by the job driver and passed by reference to
// the parts that read it.
#pragma once

#include "job/text_source.h"
#include "options/job_options.h"
#include "pagination/page_analysis.h"
#include "printer/paper_table.h"
#include "text/text_value.h"

namespace folix {

struct Job {
  JobOptions options;
  // As typed on the command line (where the old name rule takes it, it may
  // end in blanks) or at the prompt.
  TextValue inputName;
  // Where the text comes from.
  TextSource source = TextSource::file;
  // The name the header line, the messages and a queue's job show: the
  // input name as typed ("~" unexpanded), or what stands for standard
  // input.
  TextValue shownName;
  // What the analysis found.
  PageAnalysis pages;
  // The pages found raised to a multiple of 4: the booklet's pages.
  int bookletPages = 0;
  // The paper the printer holds.
  Paper paper;
};

}  // namespace folix
