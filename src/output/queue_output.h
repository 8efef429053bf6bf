// A CUPS queue as the output of a job: every pass of the run is a job of
// its own, whose printed state is waited for before the next pass.
#pragma once

#include <memory>
#include <string>

#include "output/output.h"
#include "output/print_queue.h"

namespace folix {

class QueueOutput final : public Output {
 public:
  // queue has passed its checks; title names the jobs on the server; check
  // is asked again before every pass after the first; wait bounds the wait
  // for each pass's job; every job gets ticket.
  QueueOutput(std::unique_ptr<PrintQueue> queue, std::string title, PrinterCheck check, QueueWait wait = {},
              JobTicket ticket = {});
  // A job still open is canceled.
  ~QueueOutput() override;
  QueueOutput(const QueueOutput&) = delete;
  QueueOutput& operator=(const QueueOutput&) = delete;

  // Opens the first pass's job.
  Status startFirstJob();

  Status append(std::string_view bytes) override;
  Status flush() override;
  bool passesAreJobs() const override { return true; }
  // Ends the pass's job and waits until the server has printed it, telling
  // progress what the queue does.
  Status endPass(const PassProgress& progress) override;
  // Checks the queue again (it may have changed while the paper went back
  // in) and opens the next job.
  Status beginPass() override;
  Status close() override;
  void abandon() override;
  bool retryCancel() override { return queue_->retryCancel(); }
  void settleCancel() override { queue_->settleCancel(); }

 private:
  std::unique_ptr<PrintQueue> queue_;
  std::string title_;
  PrinterCheck check_;
  QueueWait wait_;
  JobTicket ticket_;
  std::string pending_;
};

}  // namespace folix
