// What a CUPS server says about a queue and its jobs, and how the program
// puts it in words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "os/status.h"
#include "os/system.h"

namespace folix {

enum class PrinterState { idle = 3, processing = 4, stopped = 5 };

// What the server says about a queue's printer.
struct QueueState {
  bool acceptingJobs = false;
  PrinterState printer = PrinterState::idle;
  std::vector<std::string> reasons;  // printer-state-reasons, "none" left out
  std::string message;               // printer-state-message
  std::string makeAndModel;
  std::string deviceId;  // the printer's IEEE 1284 device ID, if known
  // What the queue takes (document-format-supported: "application/pdf",
  // ...) and how it can print on the sheet (sides-supported: "one-sided",
  // "two-sided-short-edge", ...).
  std::vector<std::string> documentFormats;
  std::vector<std::string> sides;
};

enum class JobState { pending = 3, held = 4, processing = 5, stopped = 6, canceled = 7, aborted = 8, completed = 9 };

// One look at a job while the program waits for it.
struct JobProgress {
  JobState job = JobState::pending;
  std::string jobMessage;  // job-printer-state-message
  QueueState queue;
};

// A short text for the status row: what the job and its printer are doing,
// at most width characters.
std::string queueStatusText(const JobProgress& progress, std::size_t width);

// The queue's own words: its message, else its reasons.
std::string stateWords(const QueueState& state);

// text, then ": " and words when there are any.
std::string withWords(std::string text, const std::string& words);

// Why a printer in this state would not print a job sent now (27 out of
// paper, 25 stopped, the reason naming the queue), or success.
Status blockedPrinter(const std::string& queue, const QueueState& state);

// The queue that `lp` prints to when given none: LPDEST, then PRINTER
// (unless it is "lp"), then the Default line of ~/.cups/lpoptions and of
// the lpoptions in the CUPS server root (CUPS_SERVERROOT, else /etc/cups),
// read through system. Empty when none of them names one; the server's own
// default is asked for by PrintQueue::open. An instance ("name/instance")
// gives its queue's name.
std::string clientDefaultQueueName(System& system);

}  // namespace folix
