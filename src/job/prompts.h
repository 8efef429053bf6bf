// The two line prompts of a job: the input name and another output.
#pragma once

#include "job/job.h"
#include "job/machine.h"

namespace folix {

// "Enter file name to print: "; the answer (with "~" as the home folder)
// becomes the input name. False when the answer is empty.
bool askForInputName(Job& job, Machine& machine);

// "Enter alternate output file: "; an answer that is not blank becomes the
// output name. An output named by an option (-o, -d) is taken without the
// prompt, under the same rules. False, after the refusal, when the output would reach the
// input: the same name, or another spelling, a path or a link to it.
bool askForAlternateOutput(Job& job, Machine& machine);

}  // namespace folix
