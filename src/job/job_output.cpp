#include "job/job_output.h"

#include "os/name_resolution.h"
#include "output/file_output.h"
#include "output/queue_output.h"
#include "printer/pcl5_writer.h"

namespace folix {

namespace {

Status noServer() { return Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel, "No CUPS server"); }

Status openQueue(const Job& job, Machine& machine, const QueueDestination& destination,
                 std::unique_ptr<PrintQueue> queue, std::unique_ptr<Output>& output) {
  if (!machine.queues) return noServer();
  if (queue == nullptr) {
    if (const Status opened = PrintQueue::open(machine.queues->server, destination.queue, machine.system, queue);
        !opened.ok()) {
      return opened;
    }
  }
  if (const Status ready = queue->checkReady(pcl5PrinterCheck); !ready.ok()) return ready;
  // What the status row cannot hold goes below everything shown.
  queue->setNotice([&console = machine.console](const std::string& line) { console.printLine(line); });
  const QueueWait wait{QueueWait{}.pollInterval, std::chrono::seconds(job.options.queueWaitSeconds)};
  auto queueOutput = std::make_unique<QueueOutput>(std::move(queue), job.shownName, pcl5PrinterCheck, wait);
  if (const Status started = queueOutput->startFirstJob(); !started.ok()) return started;
  output = std::move(queueOutput);
  return {};
}

}  // namespace

Status openJobOutput(const Job& job, Machine& machine, std::unique_ptr<Output>& output) {
  output.reset();
  const TextValue& name = job.options.outputName;
  // The default queue found while deciding where LPT1 goes is the one used.
  std::unique_ptr<PrintQueue> defaultQueue;
  const PortBindings bindings = machine.queues ? machine.queues->bindings : PortBindings{};
  std::function<bool()> hasDefaultQueue;
  if (machine.queues) {
    hasDefaultQueue = [&] { return PrintQueue::open(machine.queues->server, "", machine.system, defaultQueue).ok(); };
  }
  const Destination destination = destinationOf(name, machine.ports, bindings, machine.system, hasDefaultQueue);
  if (const auto* file = std::get_if<FileDestination>(&destination)) {
    std::unique_ptr<FileOutput> opened;
    const Status status = FileOutput::openFile(machine.system, *file, opened);
    output = std::move(opened);
    return status;
  }
  if (const auto* port = std::get_if<PortDestination>(&destination)) {
    std::unique_ptr<FileOutput> opened;
    const Status status = FileOutput::openPort(machine.system, *port, opened);
    output = std::move(opened);
    return status;
  }
  return openQueue(job, machine, std::get<QueueDestination>(destination), std::move(defaultQueue), output);
}

std::string pathOfOutputName(const TextValue& name, const Machine& machine) {
  const PortBindings bindings = machine.queues ? machine.queues->bindings : PortBindings{};
  const Destination destination = destinationOf(name, machine.ports, bindings, machine.system, {});
  if (const auto* port = std::get_if<PortDestination>(&destination)) return port->device;
  if (std::holds_alternative<QueueDestination>(destination)) return {};
  return resolveName(machine.system, name);
}

}  // namespace folix
