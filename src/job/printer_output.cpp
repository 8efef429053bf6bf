#include "job/printer_output.h"

#include "output/printer_destination.h"

namespace folix {

PrinterOutput::~PrinterOutput() {
  if (queue_ == nullptr) return;
  queue_->cancel();
  if (channels_ != nullptr && channels_->isOpen(printerChannel)) {
    static_cast<void>(channels_->closeChannel(printerChannel));
  }
}

Status PrinterOutput::failed(const QueueResult& result) {
  reason_ = result.reason();
  return Status(result.number(), Operation::open, printerChannel);
}

Status PrinterOutput::open(const Job& job, const BookletOptions& options, Platform& platform) {
  ChannelTable& channels = platform.channels();
  const TextValue& name = job.options.outputName;
  const std::optional<QueueAccess>& access = platform.printQueues();

  // The default queue found while deciding where LPT1 goes is the one used.
  std::unique_ptr<PrintQueue> queue;
  PrinterDestination destination;
  if (access) {
    destination = printerDestination(name, channels.devices(), access->bindings,
                                     [&] { return PrintQueue::open(access->server, "", queue).ok(); });
  } else {
    destination.isQueue = namesQueue(name, destination.queueName);
  }
  if (!destination.isQueue) return channels.openChannel(printerChannel, name, OpenMode::output);

  if (!access) return failed(QueueResult::failure(ErrorNumber::deviceUnavailable, "No CUPS server"));
  if (queue == nullptr) {
    if (const QueueResult opened = PrintQueue::open(access->server, destination.queueName, queue); !opened.ok()) {
      return failed(opened);
    }
  }
  if (const QueueResult ready = queue->checkReady(); !ready.ok()) return failed(ready);
  queue_ = std::make_unique<QueuePrinter>(std::move(queue), job.inputName, options, platform.console(), channels);
  if (const Status started = queue_->startFirstJob(); !started.ok()) return started;
  channels_ = &channels;
  return channels.attachSink(printerChannel, *queue_);
}

void PrinterOutput::cancel() {
  if (queue_ != nullptr) queue_->cancel();
}

std::string PrinterOutput::failureReason() const {
  if (queue_ != nullptr && !queue_->failureReason().empty()) return queue_->failureReason();
  return reason_;
}

}  // namespace folix
