#include "job/job_output.h"

#include "job/open_wait.h"
#include "os/failure_words.h"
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
  // What the status row cannot hold goes below everything shown.
  queue->setNotice([&console = machine.console](const std::string& line) { console.printLine(line); });
  const QueueWait wait{QueueWait{}.pollInterval, std::chrono::seconds(job.options.queueWaitSeconds)};
  auto queueOutput =
      std::make_unique<QueueOutput>(std::move(queue), job.shownName, language.check, wait, std::move(language.ticket));
  if (const Status started = queueOutput->startFirstJob(); !started.ok()) return started;
  output = std::move(queueOutput);
  kind = language.kind;
  return {};
}

// A port with no device behind it is the first failure a newcomer meets:
// the words say what was looked for and the ways on.
Status withPortAdvice(Status status, const PortDestination& port, const PortBindings& bindings, System& system) {
  FileInfo info;
  if (status.number() != ErrorNumber::deviceUnavailable || !system.statPath(port.device, info).failed()) {
    return status;
  }
  const bool lpt1 = port.port == "LPT1";
  const std::string variable = lpt1 ? "FOLIX_LPT1" : "FOLIX_LPT2";
  if (!(lpt1 ? bindings.lpt1 : bindings.lpt2).empty()) {
    return status.withWords(variable + " names " + port.device + ", which does not exist");
  }
  return status.withWords("No printer port " + port.port + " (" + port.device + ")" +
                          (lpt1 ? " and no default print queue" : "") + ": answer /A with a file or lp:NAME, or set " +
                          variable);
}

}  // namespace

Status openJobOutput(const Job& job, Machine& machine, const std::optional<FileIdentity>& input,
                     const LanguageReady& ready, std::unique_ptr<Output>& output, PrinterKind& language) {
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
  const auto* file = std::get_if<FileDestination>(&destination);
  const auto* port = std::get_if<PortDestination>(&destination);
  if (file != nullptr || port != nullptr) {
    OpenWait wait(machine.console, machine.clock, Row{job.pages.statusRow},
                  file != nullptr ? shownName(file->name) : port->port);
    const OpenRules rules{input, [&wait](bool fifo) { return wait.look(fifo); }};
    std::unique_ptr<FileOutput> opened;
    const Status status = file != nullptr ? FileOutput::openFile(machine.system, *file, rules, opened)
                                          : withPortAdvice(FileOutput::openPort(machine.system, *port, rules, opened),
                                                           *port, bindings, machine.system);
    // A wait that ended the open leaves its words on the row.
    if (!status.isAbandoned() && status.number() != ErrorNumber::deviceTimedOut) wait.end();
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
  return exactPath(name);
}

}  // namespace folix
