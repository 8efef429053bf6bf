// Paper through the printer, as the sides of a stream add up. A duplex job
// takes one pass, two sides a sheet. A simplex job holds a whole booklet in
// two passes when its sides split in two equal halves (the second half goes
// on the backs of the first after the stack is reinserted); an odd number of
// sides can only be one pass, one side a sheet (one pass of a queue job).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "preview/side.h"

namespace folix::preview {

struct Summary {
  std::size_t sides = 0;
  std::size_t sheets = 0;
  std::size_t passes = 0;
};

Summary summarize(const std::vector<JobShape>& jobs);

// "6 sides, 3 sheets, 1 pass"
std::string summaryLine(const Summary& summary);

}  // namespace folix::preview
