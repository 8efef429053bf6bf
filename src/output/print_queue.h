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

  // Cancels a job that is still open, then disconnects. A cancel that a
  // silent server did not take is tried once more here (and before the
  // next job): a job cut off in its upload is held by the server, not
  // dropped.
  ~PrintQueue();
  PrintQueue(const PrintQueue&) = delete;
  PrintQueue& operator=(const PrintQueue&) = delete;

  const std::string& name() const { return name_; }

  [[nodiscard]] Status readState(QueueState& state);

  // Whether a job sent now would print: the queue accepts jobs (else 68),
  // its printer is not out of paper (27) nor stopped (25, its jobs would
  // wait for ever), and takes what check accepts (when given). The words
  // name the queue and give the server's.
  [[nodiscard]] Status checkReady(const PrinterCheck& check = {});

  // Creates a job titled title, with ticket's attributes, and opens its
  // one document, in ticket's format. While the job is open, SIGINT,
  // SIGTERM and SIGHUP are held (os/signals.h): the job is canceled on the
  // server before their own action runs.
  [[nodiscard]] Status startJob(std::string_view title, const JobTicket& ticket = {});
  // Sends bytes of the open document. A failed write cancels the job.
  [[nodiscard]] Status write(std::string_view bytes);
  // Ends the upload, then waits until the server has finished the job,
  // calling onProgress with what it sees about every pollInterval. Success
  // only when the job ends completed; aborted or canceled give 25, a
  // printer that stops meanwhile 25 or 27 (the job is then canceled), a
  // server gone silent 24.
  [[nodiscard]] Status finishJob(const std::function<void(const JobProgress&)>& onProgress,
                                 std::chrono::milliseconds pollInterval = std::chrono::milliseconds(200));
  // Cancels the open job on the server, if there is one.
  void cancelJob();

  bool jobOpen() const { return jobId_ != 0; }
  int jobId() const { return lastJobId_; }

 private:
  PrintQueue(std::unique_ptr<QueueConnection> connection, std::string name);
  [[nodiscard]] Status pollJob(JobProgress& progress);
  Status failJob(Status result);
  void endJob();
  // Whether the server took the cancel (or the job had ended already).
  bool sendCancel(int id);
  void settleOwedCancel();
  Status canceled() const;

  std::unique_ptr<QueueConnection> connection_;
  std::string name_;
  int jobId_ = 0;
  int lastJobId_ = 0;
  int owedCancel_ = 0;
  bool documentOpen_ = false;
};

}  // namespace folix
