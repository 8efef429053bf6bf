#include "job/job_output.h"

#include "os/name_resolution.h"
#include "output/file_output.h"
#include "output/queue_output.h"

namespace folix {

namespace {

Status noServer() { return Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel, "No CUPS server"); }

Status openQueue(const Job& job, Machine& machine, const QueueDestination& destination,
                 std::unique_ptr<PrintQueue> queue, const LanguageReady& ready, std::unique_ptr<Output>& output,
                 PrinterKind& kind) {
  if (!machine.queues) return noServer();
  if (queue == nullptr) {
    if (const Status opened = PrintQueue::open(machine.queues->server, destination.queue, machine.system, queue);
        !opened.ok()) {
      return opened;
    }
  }
  // The language is chosen from the state the readiness check reads, once
  // the queue is known to accept jobs at all.
  QueueLanguage language;
  const PrinterCheck choose = [&](const std::string& name, const QueueState& state) {
    return languageForQueue(name, state, job.options, job.paper.size, language);
  };
  if (const Status checked = queue->checkReady(choose); !checked.ok()) return checked;
  if (const Status prepared = ready(language.kind); !prepared.ok()) return prepared;
  auto queueOutput =
      std::make_unique<QueueOutput>(std::move(queue), job.inputName, language.check, std::move(language.ticket));
  if (const Status started = queueOutput->startFirstJob(); !started.ok()) return started;
  output = std::move(queueOutput);
  kind = language.kind;
  return {};
}

}  // namespace

Status openJobOutput(const Job& job, Machine& machine, const LanguageReady& ready, std::unique_ptr<Output>& output,
                     PrinterKind& language) {
  output.reset();
  language = PrinterKind::pcl5;
  const TextValue& name = job.options.outputName;
  // The default queue found while deciding where LPT1 goes is the one used.
  std::unique_ptr<PrintQueue> defaultQueue;
  const PortBindings bindings = machine.queues ? machine.queues->bindings : PortBindings{};
  std::function<bool()> hasDefaultQueue;
  if (machine.queues) {
    hasDefaultQueue = [&] { return PrintQueue::open(machine.queues->server, "", machine.system, defaultQueue).ok(); };
  }
  const Destination destination = destinationOf(name, machine.ports, bindings, machine.system, hasDefaultQueue);
  if (!std::holds_alternative<QueueDestination>(destination)) {
    language = languageForFile(name, job.options.language);
    if (const Status prepared = ready(language); !prepared.ok()) return prepared;
  }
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
  return openQueue(job, machine, std::get<QueueDestination>(destination), std::move(defaultQueue), ready, output,
                   language);
}

std::string pathOfOutputName(const TextValue& name, const Machine& machine) {
  const PortBindings bindings = machine.queues ? machine.queues->bindings : PortBindings{};
  const Destination destination = destinationOf(name, machine.ports, bindings, machine.system, {});
  if (const auto* port = std::get_if<PortDestination>(&destination)) return port->device;
  if (std::holds_alternative<QueueDestination>(destination)) return {};
  return resolveName(machine.system, name);
}

}  // namespace folix
