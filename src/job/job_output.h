// Where a job's booklet goes: the output its output name reaches, opened
// and checked before any byte is sent.
#pragma once

#include <memory>

#include "job/job.h"
#include "job/machine.h"
#include "output/output.h"

namespace folix {

// Opens the output of job. A queue is reached, checked (accepting, not
// stopped, paper, PCL) and its first job started before any byte is sent;
// a failure then has the queue's own words.
Status openJobOutput(const Job& job, Machine& machine, std::unique_ptr<Output>& output);

// The file or device path that name reaches (a port name its device, with
// bindings applied), to tell whether two names reach one file; empty for a
// queue.
std::string pathOfOutputName(const TextValue& name, const Machine& machine);

}  // namespace folix
