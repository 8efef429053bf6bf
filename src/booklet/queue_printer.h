// The printer stream of a job that goes to a print queue: channel 2 is open
// on it, and every pass of the run is a complete job (the set-up, that
// pass's sides, the reset) whose printed state is waited for.
#pragma once

#include <memory>
#include <string>

#include "booklet/booklet_options.h"
#include "booklet/pass_jobs.h"
#include "output/channel_sink.h"
#include "output/channel_table.h"
#include "output/print_queue.h"
#include "terminal/console.h"

namespace folix {

class QueuePrinter final : public ChannelSink, public PassJobs {
 public:
  // queue has passed its checks; title names the jobs on the server.
  QueuePrinter(std::unique_ptr<PrintQueue> queue, std::string title, const BookletOptions& options, Console& console,
               ChannelTable& channels);
  QueuePrinter(const QueuePrinter&) = delete;
  QueuePrinter& operator=(const QueuePrinter&) = delete;

  // Starts the first job. The set-up is the caller's, as on a port.
  Status startFirstJob();
  Status write(std::string_view bytes) override;
  // Sends the reset, ends the job and waits for it, showing on the status
  // row what the queue does.
  Status passSent() override;
  // Checks the queue again, starts the next job and sends its set-up.
  Status passBeginning() override;
  // Cancels a job still open, so that a run that fails leaves none behind.
  void cancel();

  // The queue's own words for the last failure, for the error report.
  const std::string& failureReason() const { return failureReason_; }

 private:
  Status failed(const QueueResult& result, Operation operation);

  std::unique_ptr<PrintQueue> queue_;
  std::string title_;
  const BookletOptions& options_;
  Console& console_;
  ChannelTable& channels_;
  std::string failureReason_;
};

}  // namespace folix
