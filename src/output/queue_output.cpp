#include "output/queue_output.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace folix {

namespace {

// Written to the server in pieces of this size, as to a port.
constexpr std::size_t kBufferSize = 64 * 1024;
// How long a turn out of the usual course lasts before the transcript says so.
constexpr std::chrono::milliseconds kLastingTurn{1000};

}  // namespace

QueueOutput::QueueOutput(std::unique_ptr<PrintQueue> queue, std::string title, PrinterCheck check, QueueWait wait,
                         JobTicket ticket)
    : queue_(std::move(queue)),
      title_(std::move(title)),
      check_(std::move(check)),
      wait_(wait),
      ticket_(std::move(ticket)) {}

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
  // The transcript hears once of each turn that lasts: a printer that
  // reports a reason for a moment (a network backend connecting, a backend
  // reporting just before it exits) is no news.
  std::string told;
  std::string current;
  auto since = std::chrono::steady_clock::now();
  return queue_->finishJob(
      [&](const JobProgress& seen) {
        const auto now = std::chrono::steady_clock::now();
        PassStatus status{queueStatusText(seen, std::numeric_limits<std::size_t>::max()), {}};
        std::string line = queueTranscriptLine(seen);
        if (line != current) {
          current = line;
          since = now;
        }
        if (line.empty()) {
          told.clear();
        } else if (line != told && now - since >= kLastingTurn) {
          told = line;
          status.line = std::move(line);
        }
        if (progress) progress(status);
      },
      wait_);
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
