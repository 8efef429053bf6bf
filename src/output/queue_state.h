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
  std::vector<std::string> jobReasons;  // job-state-reasons, "none" left out
  std::string jobMessage;               // job-printer-state-message
  QueueState queue;
  // A job held because its printer could not be reached: the seconds
  // between two tries, as the server said when it held the job, and the
  // seconds left until the next one; -1 where the server did not say.
  int retryInterval = -1;
  int retryIn = -1;
};

// What one look at a job amounts to. Every queue state and printer reason
// the program can meet is one of these, and situationTable() says what
// each of them shows and how it ends the wait.
enum class QueueSituation {
  waiting,          // job pending
  printing,         // job processing
  completed,        // job completed
  canceled,         // job canceled
  aborted,          // job aborted
  stopped,          // job stopped, or its printer stopped
  paused,           // printer reason paused: someone stopped the printer
  outOfPaper,       // printer reason media-empty, the job not yet printing
  printingNoPaper,  // printer reason media-empty while the job prints
  offline,          // printer reason offline
  connecting,       // printer reason connecting-to-device
  heldForRetry,     // job held: its printer could not be reached
  held,             // job held for any other reason
};

// How a situation ends the wait for the job.
enum class WaitEnding {
  waits,      // the job is on its way
  stalls,     // nothing moves: after the queue wait the run ends, the job
              // left queued to print later
  completes,  // printed: the pass is done
  fails,      // the server ended the job: the error report
  cancels,    // the job would wait for someone: canceled, the error report
};

// One row of the table. In the texts, {job} is the job's name on the server
// (queue-id), {queue} the queue's, {left} "in N s" until the server tries
// again (else "later"), {again} "in N s" for its interval (else "later").
// The server's words (its message, else its reasons) follow a line, but
// for heldForRetry, whose line says them; they follow endText when
// withWords is set, and the row of a stopped printer.
struct SituationEntry {
  QueueSituation situation;
  const char* serverSays;  // the state or reason, as IPP names it
  const char* row;         // the status row, at most 20 columns
  const char* line;        // the transcript line; empty for the usual course
  WaitEnding ending;
  ErrorNumber number;   // of the error report, for fails, cancels and stalls
  const char* endText;  // its words
  bool withWords;
};

// Every situation once, in the order of the enum.
const std::vector<SituationEntry>& situationTable();
const SituationEntry& entryOf(QueueSituation situation);

// Which situation progress shows: a job that has ended, then what keeps a
// job from printing (no paper, a stopped printer, one that cannot be
// reached), then a held job, then the job's own state.
QueueSituation situationOf(const JobProgress& progress);

// The status row's text for progress, at most width characters.
std::string queueStatusText(const JobProgress& progress, std::size_t width);
// The transcript's line for progress; empty for the usual course.
std::string queueTranscriptLine(const JobProgress& progress);
// The words of the error report when progress ends the wait for job (its
// name on the server) of queue.
std::string queueEndWords(const JobProgress& progress, const std::string& job, const std::string& queue);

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
