// The printer stream of a job on channel 2: a file or a port opened by the
// output name, or a print queue whose passes are jobs of their own.
#pragma once

#include <memory>
#include <string>

#include "booklet/booklet_options.h"
#include "booklet/pass_jobs.h"
#include "booklet/queue_printer.h"
#include "job/job.h"
#include "job/platform.h"

namespace folix {

class PrinterOutput {
 public:
  PrinterOutput() = default;
  // Lets go of channel 2 when it is open on a queue; a job still open there
  // is canceled.
  ~PrinterOutput();
  PrinterOutput(const PrinterOutput&) = delete;
  PrinterOutput& operator=(const PrinterOutput&) = delete;

  // Opens channel 2 for job. A queue is reached, checked (accepting, not
  // stopped, paper, PCL) and its first job started before any byte is sent;
  // a failure then has the queue's own words in failureReason.
  Status open(const Job& job, const BookletOptions& options, Platform& platform);

  bool toQueue() const { return queue_ != nullptr; }
  // The jobs of the passes, for the print run; nullptr for a file or port.
  PassJobs* passJobs() { return queue_.get(); }
  // Cancels an open queue job, before a failure is reported.
  void cancel();
  // The queue's words for its last failure, or empty.
  std::string failureReason() const;

 private:
  Status failed(const QueueResult& result);

  std::unique_ptr<QueuePrinter> queue_;
  ChannelTable* channels_ = nullptr;
  std::string reason_;
};

}  // namespace folix
