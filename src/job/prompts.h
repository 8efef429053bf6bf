// The two line prompts of a job: the input name and another output.
#pragma once

#include "job/job.h"
#include "job/machine.h"
#include "os/status.h"

namespace folix {

// How a prompt ended.
enum class PromptEnd {
  answered,
  declined,  // the empty answer at the name prompt, the refused output name
  tooLong,   // an answer longer than any name (kLongestAnswer bytes)
};

// "Enter file name to print: "; the answer (with "~" as the home folder)
// becomes the input name. Declined when the answer is empty.
PromptEnd askForInputName(Job& job, Machine& machine);

// "Enter alternate output file: "; an answer that is not blank becomes the
// output name. An output named by an option (-o, -d) is taken without the
// prompt, under the same rules. Declined, after the refusal, when the output
// would reach the input: the same name, or another spelling, a path or a
// link to it. Tab completes file names there, and after "lp:" the names of
// the CUPS server's queues (asked of the server once, at the first such
// Tab).
PromptEnd askForAlternateOutput(Job& job, Machine& machine);

// The failure that an answer too long to be any name ends the job with,
// said of the stream the name was for.
Status answerTooLong(int channel);

}  // namespace folix
