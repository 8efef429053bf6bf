// A CUPS print queue as the printer of a job: the booklet's bytes go to it
// as raw jobs, and success is the state the server gives the finished job,
// never the end of the upload.
//
// Every server call goes through the queue's own connection
// (queue_connection.h). The server is reached before a queue name is looked
// up, since libcups otherwise searches the network for minutes when a
// look-up fails.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/status.h"
#include "os/system.h"
#include "output/queue_connection.h"
#include "output/queue_state.h"

namespace folix {

// Whether the queue's printer takes what the program will send; a refusal
// names the queue in its words.
using PrinterCheck = std::function<Status(const std::string& queue, const QueueState& state)>;

// How long the program waits for a job's printed state: how often it looks,
// and how long the job may stay without progress (held, its printer offline
// or not reached) before the run ends and leaves it queued; 0 for no limit.
struct QueueWait {
  std::chrono::milliseconds pollInterval{200};
  std::chrono::seconds limit{60};
};

// Where the program tells the user what the status row cannot: a cancel the
// server has not confirmed yet, a job that may be left on it.
using QueueNotice = std::function<void(const std::string& line)>;

// What a job tells the server besides its bytes: their format, and the
// job's attributes as IPP keywords ("sides", "two-sided-short-edge"). A raw
// job passes the server's filters by and asks for nothing.
struct JobTicket {
  std::string documentFormat = CUPS_FORMAT_RAW;
  std::vector<std::pair<std::string, std::string>> attributes;
};

class PrintQueue {
 public:
  // Connects to server and finds the queue name, or the default queue when
  // name is empty (client settings read through system). Failures: 68 for
  // no server, no such queue or no default, 24 when the server does not
  // answer in time; the words say which.
  [[nodiscard]] static Status open(const QueueServer& server, std::string_view name, System& system,
                                   std::unique_ptr<PrintQueue>& queue);

  // Cancels a job that is still open, then disconnects. A cancel still
  // owed is tried once more and then given up.
  ~PrintQueue();
  PrintQueue(const PrintQueue&) = delete;
  PrintQueue& operator=(const PrintQueue&) = delete;

  const std::string& name() const { return name_; }
  void setNotice(QueueNotice notice) { notice_ = std::move(notice); }

  [[nodiscard]] Status readState(QueueState& state);

  // Whether a job sent now would print: the queue accepts jobs (else 68),
  // its printer is not out of paper (27) nor stopped (25, its jobs would
  // wait for ever), and takes what check accepts (when given). The words
  // name the queue and give the server's.
  [[nodiscard]] Status checkReady(const PrinterCheck& check = {});

  // Creates a job titled title, with ticket's attributes, and opens its
  // one document, in ticket's format. While the job is open, and while its
  // cancel is owed, SIGINT, SIGTERM and SIGHUP are held (os/signals.h): the
  // job is canceled on the server before their own action runs.
  [[nodiscard]] Status startJob(std::string_view title, const JobTicket& ticket = {});
  // Sends bytes of the open document. A failed write cancels the job.
  [[nodiscard]] Status write(std::string_view bytes);
  // Ends the upload, then waits until the server has finished the job,
  // calling onProgress with each look at it. Until the upload is confirmed
  // a failure cancels the job; after it the job is the user's. Success only
  // when the job ends completed; otherwise the ending of situationTable():
  // a job the server ended (25), one that would wait for someone (25, 27;
  // canceled), one without progress for wait.limit (24, left queued), and
  // a server that stops answering (24, left to print).
  [[nodiscard]] Status finishJob(const std::function<void(const JobProgress&)>& onProgress, const QueueWait& wait = {});
  // Cancels the open job on the server, if there is one. When the server
  // does not confirm it, the cancel is owed: tried again every 2 s until
  // the server confirms it or server.cancelRetry has passed.
  void cancelJob();

  // One more try of an owed cancel when one is due (it waits at most 2 s),
  // between the looks for a key; when its time is up the notice names the
  // job left behind. True while a cancel is owed.
  bool retryCancel();
  // Tries until the owed cancel is confirmed or its time is up, or an
  // ending signal (a second one, after a signal) gives up; the notice says
  // so and names a job left behind.
  void settleCancel();

  bool jobOpen() const { return jobId_ != 0; }
  int jobId() const { return lastJobId_; }

 private:
  PrintQueue(std::unique_ptr<QueueConnection> connection, std::string name);
  [[nodiscard]] Status pollJob(JobProgress& progress);
  void readRetry(JobProgress& progress);
  Status failJob(Status result);
  // A signal came while held: the job is canceled (and the cancel settled)
  // before the signal takes its course.
  Status endOnSignal();
  void endJob();
  // Whether the server took the cancel (or the job had ended already).
  bool sendCancel(int id);
  void tryOwedCancel();
  void giveUpCancel();
  void updateSignalHold();
  void notify(const std::string& line) const;
  std::string jobName(int id) const { return name_ + "-" + std::to_string(id); }
  Status canceled() const;

  std::unique_ptr<QueueConnection> connection_;
  std::string name_;
  QueueNotice notice_;
  int jobId_ = 0;
  int lastJobId_ = 0;
  bool documentOpen_ = false;
  bool holdingSignals_ = false;
  // The job's state changes, as the server tells them: the interval of a
  // hold for a retry is said only there.
  int subscription_ = 0;
  int nextEvent_ = 1;
  int retryInterval_ = -1;
  std::chrono::steady_clock::time_point heldAt_{};
  // A cancel the server has not confirmed.
  struct OwedCancel {
    int id = 0;
    std::chrono::steady_clock::time_point nextTry{};
    std::chrono::steady_clock::time_point until{};
  } owed_;
};

}  // namespace folix
