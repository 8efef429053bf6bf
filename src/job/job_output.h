// Where a job's booklet goes: the output its output name reaches, opened
// and checked before any byte is sent.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "job/job.h"
#include "job/machine.h"
#include "output/output.h"
#include "printer/language_choice.h"

namespace folix {

// Makes ready what a job in this language needs (the PDF plugin), before
// the output is opened; a failure ends the job there.
using LanguageReady = std::function<Status(PrinterKind language)>;

// Opens the output of job and tells the language it is to get: for a file
// or a port from its name (languageForFile), for a queue from its printer
// (languageForQueue). A file is the one named, letter case and all. A
// queue is reached, checked (accepting, not stopped, paper, the language)
// and its first job started before any byte is sent; a failure then has the
// queue's own words. ready is asked once the language is known, before a
// file is made or a job created. An output that is the input file itself
// (by device and inode, whatever name reached it) is refused with
// Status::refused before anything in it changes. An open that would block
// (a FIFO nobody reads yet) waits as OpenWait says, on the job's status row:
// Escape gives Status::abandoned, 10 seconds without a reader 24.
Status openJobOutput(const Job& job, Machine& machine, const std::optional<FileIdentity>& input,
                     const LanguageReady& ready, std::unique_ptr<Output>& output, PrinterKind& language);

// The file or device path that name reaches (a port name its device, with
// bindings applied), to tell whether two names reach one file; empty for a
// queue.
std::string pathOfOutputName(const TextValue& name, const Machine& machine);

}  // namespace folix
