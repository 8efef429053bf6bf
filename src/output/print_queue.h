// A CUPS print queue as the printer of a job: the booklet's bytes go to it
// as raw jobs, and success is the state the server gives the finished job,
// never the end of the upload.
//
// Every server call goes through the queue's own connection, which has a
// time limit on the connect and on each wait for the server: a frozen or
// unreachable server ends any call within a few seconds. The server is
// reached before a queue name is looked up, since libcups otherwise
// searches the network for minutes when a look-up fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/error_number.h"

namespace folix {

// The outcome of a queue call: the error number that the error report
// knows (0 for success) and, on failure, the server's or queue's own words
// for the line below the message.
class [[nodiscard]] QueueResult {
 public:
  static QueueResult success() { return QueueResult(ErrorNumber::none, {}); }
  static QueueResult failure(ErrorNumber number, std::string reason) { return QueueResult(number, std::move(reason)); }

  bool ok() const { return number_ == ErrorNumber::none; }
  ErrorNumber number() const { return number_; }
  const std::string& reason() const { return reason_; }

 private:
  QueueResult(ErrorNumber number, std::string reason) : number_(number), reason_(std::move(reason)) {}

  ErrorNumber number_;
  std::string reason_;
};

// Where the CUPS server is and how long any one wait for it may take.
struct QueueServer {
  // A socket path or a host name.
  std::string host;
  int port = 631;
  // For the connect and for each wait on a request or a write.
  std::chrono::milliseconds timeout{4000};

  // Set by fromEnvironment: host and port are asked of libcups when the
  // first connect needs them, so that a job that reaches no queue never
  // loads the library.
  bool named = true;

  // The server that libcups names (CUPS_SERVER, client.conf, the local
  // scheduler).
  static QueueServer fromEnvironment();
};

enum class PrinterState { idle = 3, processing = 4, stopped = 5 };

// What the server says about a queue's printer.
struct QueueState {
  bool acceptingJobs = false;
  PrinterState printer = PrinterState::idle;
  std::vector<std::string> reasons;  // printer-state-reasons, "none" left out
  std::string message;               // printer-state-message
  std::string makeAndModel;
  std::string deviceId;  // the printer's IEEE 1284 device ID, if known
};

enum class JobState { pending = 3, held = 4, processing = 5, stopped = 6, canceled = 7, aborted = 8, completed = 9 };

// One look at a job while the program waits for it.
struct JobProgress {
  JobState job = JobState::pending;
  std::string jobMessage;  // job-printer-state-message
  QueueState queue;
};

// True when the device ID names the command sets it takes (CMD or
// COMMAND SET) and PCL 5 is not among them. An ID without that list says
// nothing, and a raw queue has none: both are taken to speak PCL.
bool deviceIdRefusesPcl(std::string_view deviceId);

// A short text for the status row: what the job and its printer are doing,
// at most width characters.
std::string queueStatusText(const JobProgress& progress, std::size_t width);

// The queue that `lp` prints to when given none: LPDEST, then PRINTER
// (unless it is "lp"), then the Default line of ~/.cups/lpoptions and of
// the lpoptions in the CUPS server root (CUPS_SERVERROOT, else /etc/cups). Empty when none of them names one;
// the server's own default is asked for by PrintQueue::open. An instance
// ("name/instance") gives its queue's name.
std::string clientDefaultQueueName();

class PrintQueue {
 public:
  // Connects to server and finds the queue name, or the default queue when
  // name is empty. Failures: 68 for no server, no such queue or no default,
  // 24 when the server does not answer in time.
  [[nodiscard]] static QueueResult open(const QueueServer& server, std::string_view name,
                                        std::unique_ptr<PrintQueue>& queue);

  // Cancels a job that is still open, then disconnects. A cancel that a
  // silent server did not take is tried once more here (and before the
  // next job): a job cut off in its upload is held by the server, not
  // dropped.
  ~PrintQueue();
  PrintQueue(const PrintQueue&) = delete;
  PrintQueue& operator=(const PrintQueue&) = delete;

  const std::string& name() const { return name_; }

  [[nodiscard]] QueueResult readState(QueueState& state);

  // Whether a job sent now would print: the queue accepts jobs (else 68),
  // its printer is not out of paper (27) nor stopped (25, its jobs would
  // wait for ever) and takes PCL (68). The reason names the queue and
  // gives the server's words.
  [[nodiscard]] QueueResult checkReady();

  // Creates a job titled title and opens its one raw document. While the
  // job is open, SIGINT, SIGTERM and SIGHUP cancel it on the server before
  // their own action runs.
  [[nodiscard]] QueueResult startJob(std::string_view title);
  // Sends bytes of the open document. A failed write cancels the job.
  [[nodiscard]] QueueResult write(std::string_view bytes);
  // Ends the upload, then waits until the server has finished the job,
  // calling onProgress with what it sees about every pollInterval. Success
  // only when the job ends completed; aborted or canceled give 25, a
  // printer that stops meanwhile 25 or 27 (the job is then canceled), a
  // server gone silent 24.
  [[nodiscard]] QueueResult finishJob(const std::function<void(const JobProgress&)>& onProgress,
                                      std::chrono::milliseconds pollInterval = std::chrono::milliseconds(200));
  // Cancels the open job on the server, if there is one.
  void cancelJob();

  bool jobOpen() const { return jobId_ != 0; }
  int jobId() const { return lastJobId_; }

  struct Connection;

 private:
  PrintQueue(std::unique_ptr<Connection> connection, std::string name);
  [[nodiscard]] QueueResult pollJob(JobProgress& progress);
  QueueResult failJob(QueueResult result);
  void endJob();
  // Whether the server took the cancel (or the job had ended already).
  bool sendCancel(int id);
  void settleOwedCancel();

  std::unique_ptr<Connection> connection_;
  std::string name_;
  int jobId_ = 0;
  int lastJobId_ = 0;
  int owedCancel_ = 0;
  bool documentOpen_ = false;
};

}  // namespace folix
