#include "booklet/queue_printer.h"

#include "booklet/printer_commands.h"

namespace folix {

namespace {

constexpr Attribute lightGrey = Attribute::lightGrey;
// The free columns of the status row while a job prints: right of the gauge
// and left of the page status, where the reinsert prompt comes later.
constexpr Column queueStatusColumn{45};
constexpr std::size_t queueStatusWidth = 20;

}  // namespace

QueuePrinter::QueuePrinter(std::unique_ptr<PrintQueue> queue, std::string title, const BookletOptions& options,
                           Console& console, ChannelTable& channels)
    : queue_(std::move(queue)), title_(std::move(title)), options_(options), console_(console), channels_(channels) {}

Status QueuePrinter::failed(const QueueResult& result, Operation operation) {
  failureReason_ = result.reason();
  return Status(result.number(), operation, printerChannel);
}

Status QueuePrinter::startFirstJob() {
  if (const QueueResult started = queue_->startJob(title_); !started.ok()) return failed(started, Operation::open);
  return {};
}

Status QueuePrinter::write(std::string_view bytes) {
  if (const QueueResult sent = queue_->write(bytes); !sent.ok()) return failed(sent, Operation::write);
  return {};
}

Status QueuePrinter::passSent() {
  if (const Status reset = resetPrinter(channels_); !reset.ok()) return reset;
  const Row row{options_.statusRow};
  std::string shown;
  const QueueResult printed = queue_->finishJob([&](const JobProgress& progress) {
    std::string text = queueStatusText(progress, queueStatusWidth);
    text.resize(queueStatusWidth, ' ');
    if (text != shown) console_.writeAt(text, row, queueStatusColumn, lightGrey);
    shown = text;
  });
  // What stood there while the job printed is done with.
  if (!shown.empty()) console_.writeAt(std::string(queueStatusWidth, ' '), row, queueStatusColumn, lightGrey);
  if (!printed.ok()) return failed(printed, Operation::close);
  return {};
}

Status QueuePrinter::passBeginning() {
  // The queue may have changed while the paper went back in.
  if (const QueueResult ready = queue_->checkReady(); !ready.ok()) return failed(ready, Operation::open);
  if (const Status started = startFirstJob(); !started.ok()) return started;
  return initializePrinter(options_, channels_);
}

void QueuePrinter::cancel() { queue_->cancelJob(); }

}  // namespace folix
