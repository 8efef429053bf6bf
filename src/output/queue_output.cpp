#include "output/queue_output.h"

#include <algorithm>
#include <limits>

namespace folix {

namespace {

// Written to the server in pieces of this size, as to a port.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

QueueOutput::QueueOutput(std::unique_ptr<PrintQueue> queue, std::string title, PrinterCheck check, JobTicket ticket)
    : queue_(std::move(queue)), title_(std::move(title)), check_(std::move(check)), ticket_(std::move(ticket)) {}

QueueOutput::~QueueOutput() { queue_->cancelJob(); }

Status QueueOutput::startFirstJob() { return queue_->startJob(title_, ticket_); }

Status QueueOutput::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t taken = std::min(kBufferSize - pending_.size(), bytes.size());
    pending_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (pending_.size() == kBufferSize) {
      if (const Status sent = flush(); !sent.ok()) return sent;
    }
  }
  return {};
}

Status QueueOutput::flush() {
  if (pending_.empty()) return {};
  const Status sent = queue_->write(pending_);
  pending_.clear();
  return sent;
}

Status QueueOutput::endPass(const PassProgress& progress) {
  // The pass's job ends only once every byte of it has gone out.
  if (const Status sent = flush(); !sent.ok()) return sent;
  return queue_->finishJob([&](const JobProgress& seen) {
    if (progress) progress(queueStatusText(seen, std::numeric_limits<std::size_t>::max()));
  });
}

Status QueueOutput::beginPass() {
  if (const Status ready = queue_->checkReady(check_); !ready.ok()) return ready;
  return queue_->startJob(title_, ticket_);
}

Status QueueOutput::close() {
  // Every pass ended its own job; bytes after the last one have no job.
  pending_.clear();
  return {};
}

void QueueOutput::abandon() {
  // Bytes of a canceled job have nowhere to go.
  pending_.clear();
  queue_->cancelJob();
}

}  // namespace folix
