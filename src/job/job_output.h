// Where a job's booklet goes: the output its output name reaches, opened
// and checked before any byte is sent.
#pragma once

#include <memory>
#include <optional>

#include "job/job.h"
#include "job/machine.h"
#include "output/output.h"

namespace folix {

// Opens the output of job. A file is the one named, letter case and all. A
// queue is reached, checked (accepting, not stopped, paper, PCL) and its
// first job started before any byte is sent; a failure then has the
// queue's own words. An output that is the input file itself (by device
// and inode, whatever name reached it) is refused with Status::refused
// before anything in it changes. An open that would block (a FIFO nobody
// reads yet) waits as OpenWait says, on the job's status row: Escape gives
// Status::abandoned, 10 seconds without a reader 24.
Status openJobOutput(const Job& job, Machine& machine, const std::optional<FileIdentity>& input,
                     std::unique_ptr<Output>& output);

// The file or device path that name reaches (a port name its device, with
// bindings applied), to tell whether two names reach one file; empty for a
// queue.
std::string pathOfOutputName(const TextValue& name, const Machine& machine);

}  // namespace folix
