#include "output/print_queue.h"

#include <time.h>

#include <algorithm>

#include "os/signals.h"

namespace folix {

namespace {

using Clock = std::chrono::steady_clock;

// A cancel is sent when the job's own connection may be stuck: it gets its
// own short limit so that a frozen server still ends the run in time.
constexpr std::chrono::milliseconds kCancelTimeout{2000};
// Larger writes are cut into pieces, each with its own deadline.
constexpr std::size_t kWritePiece = 64 * 1024;

const char* const kJobAttributes[] = {"job-state", "job-state-reasons", "job-printer-state-message"};

Status failure(ErrorNumber number, Operation operation, std::string words) {
  return Status(number, operation, printerChannel, std::move(words));
}

}  // namespace

Status PrintQueue::open(const QueueServer& server, std::string_view name, System& system,
                        std::unique_ptr<PrintQueue>& queue) {
  queue.reset();
  auto connection = std::make_unique<QueueConnection>();
  if (Status connected = connection->connect(server, server.timeout); !connected.ok()) return connected;

  std::string wanted(name);
  if (wanted.empty()) wanted = clientDefaultQueueName(system);
  if (wanted.empty()) {
    if (Status found = connection->serverDefault(wanted); !found.ok()) return found;
  }
  QueueState state;
  std::string canonical;
  if (Status looked = connection->queueState(wanted, state, &canonical); !looked.ok()) return looked;
  queue.reset(new PrintQueue(std::move(connection), std::move(canonical)));
  return {};
}

PrintQueue::PrintQueue(std::unique_ptr<QueueConnection> connection, std::string name)
    : connection_(std::move(connection)), name_(std::move(name)) {}

PrintQueue::~PrintQueue() {
  if (jobOpen()) cancelJob();
  // A server that was silent when its job was canceled may hear it now.
  settleOwedCancel();
}

Status PrintQueue::readState(QueueState& state) { return connection_->queueState(name_, state, nullptr); }

Status PrintQueue::checkReady(const PrinterCheck& check) {
  QueueState state;
  if (Status read = readState(state); !read.ok()) return read;
  if (!state.acceptingJobs) {
    return failure(ErrorNumber::deviceUnavailable, Operation::open,
                   withWords("Queue " + name_ + " is not accepting jobs", state.message));
  }
  if (Status blocked = blockedPrinter(name_, state); !blocked.ok()) return blocked;
  if (check) return check(name_, state);
  return {};
}

Status PrintQueue::canceled() const { return failure(ErrorNumber::deviceFault, Operation::write, "Job canceled"); }

Status PrintQueue::startJob(std::string_view title, const JobTicket& ticket) {
  if (jobOpen()) return failure(ErrorNumber::channelAlreadyOpen, Operation::open, "A job is already open");
  if (!connection_->usable()) return connection_->lastFailure(ErrorNumber::deviceUnavailable, "No CUPS server");
  settleOwedCancel();
  const CupsLibrary& cups = connection_->cups();
  const std::string jobTitle(title);
  // From here on a signal must not end the run before the job it may have
  // created is canceled.
  signals::holdEndingSignals();
  connection_->arm();
  cups_option_t* options = nullptr;
  int optionCount = 0;
  for (const auto& [name, value] : ticket.attributes) {
    optionCount = cups.addOption(name.c_str(), value.c_str(), optionCount, &options);
  }
  const int id = cups.createJob(connection_->http(), name_.c_str(), jobTitle.c_str(), optionCount, options);
  cups.freeOptions(optionCount, options);
  if (id != 0) {
    jobId_ = id;
    lastJobId_ = id;
  }
  if (signals::pendingEndingSignal() != 0) {
    cancelJob();
    signals::releaseEndingSignals();
    return canceled();
  }
  if (id == 0) {
    signals::releaseEndingSignals();
    if (!connection_->timedOut() && cups.lastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
      return failure(ErrorNumber::deviceUnavailable, Operation::open, "Queue " + name_ + " is not accepting jobs");
    }
    return connection_->lastFailure(ErrorNumber::deviceUnavailable, "Queue " + name_ + " refused the job");
  }
  connection_->arm();
  const http_status_t started =
      cups.startDocument(connection_->http(), name_.c_str(), id, jobTitle.c_str(), ticket.documentFormat.c_str(), 1);
  if (signals::pendingEndingSignal() != 0) {
    cancelJob();
    return canceled();
  }
  if (started != HTTP_STATUS_CONTINUE) {
    return failJob(connection_->lastFailure(ErrorNumber::deviceIoError, "Lost the connection to the CUPS server"));
  }
  documentOpen_ = true;
  return {};
}

Status PrintQueue::write(std::string_view bytes) {
  if (!documentOpen_) return failure(ErrorNumber::badChannel, Operation::write, "No job is open");
  while (!bytes.empty()) {
    const std::size_t piece = std::min(bytes.size(), kWritePiece);
    connection_->arm();
    const http_status_t status = connection_->cups().writeRequestData(connection_->http(), bytes.data(), piece);
    if (signals::pendingEndingSignal() != 0) {
      cancelJob();
      return canceled();
    }
    if (status != HTTP_STATUS_CONTINUE) {
      // A failed send is a write failure, as on a file or a port.
      return failJob(connection_->lastFailure(ErrorNumber::deviceIoError, "Lost the connection to the CUPS server",
                                              Operation::write));
    }
    bytes.remove_prefix(piece);
  }
  return {};
}

Status PrintQueue::finishJob(const std::function<void(const JobProgress&)>& onProgress,
                             std::chrono::milliseconds pollInterval) {
  if (!documentOpen_) return failure(ErrorNumber::badChannel, Operation::close, "No job is open");
  connection_->arm();
  const ipp_status_t finished = connection_->cups().finishDocument(connection_->http(), name_.c_str());
  documentOpen_ = false;
  if (signals::pendingEndingSignal() != 0) {
    cancelJob();
    return canceled();
  }
  if (ippFailed(finished)) {
    return failJob(connection_->lastFailure(ErrorNumber::deviceIoError, "Lost the connection to the CUPS server",
                                            Operation::close));
  }
  const std::string job = name_ + "-" + std::to_string(jobId_);
  for (;;) {
    JobProgress progress;
    if (Status polled = pollJob(progress); !polled.ok()) return failJob(polled);
    if (onProgress) onProgress(progress);
    switch (progress.job) {
      case JobState::completed: endJob(); return {};
      case JobState::canceled:
        endJob();
        return failure(ErrorNumber::deviceFault, Operation::close,
                       withWords("Job " + job + " was canceled", progress.jobMessage));
      case JobState::aborted:
        endJob();
        return failure(ErrorNumber::deviceFault, Operation::close,
                       withWords("Job " + job + " was aborted", progress.jobMessage));
      case JobState::processing:
        // What the printer meets while it prints is its own business: one
        // waiting for paper goes on once the paper is in. (A printer that
        // CUPS stops sends its job back to pending.)
        break;
      case JobState::pending:
      case JobState::held:
      case JobState::stopped:
        if (Status blocked = blockedPrinter(name_, progress.queue); !blocked.ok()) return failJob(blocked);
        break;
    }
    const auto until = Clock::now() + pollInterval;
    while (signals::pendingEndingSignal() == 0 && Clock::now() < until) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
      timespec pause{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
      ::nanosleep(&pause, nullptr);
    }
    if (signals::pendingEndingSignal() != 0) {
      cancelJob();
      return canceled();
    }
  }
}

Status PrintQueue::pollJob(JobProgress& progress) {
  const CupsLibrary& cups = connection_->cups();
  ipp_t* request = cups.newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(cups, name_).c_str());
  cups.addInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId_);
  cups.addStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kJobAttributes)), nullptr, kJobAttributes);
  ipp_t* response = connection_->exchange(request, "/");
  const ipp_status_t status = cups.lastError();
  if (response == nullptr || ippFailed(status)) {
    cups.deleteIpp(response);
    if (connection_->interrupted()) return canceled();
    return connection_->lastFailure(ErrorNumber::deviceFault,
                                    "Job " + name_ + "-" + std::to_string(jobId_) + " is lost", Operation::close);
  }
  if (ipp_attribute_t* a = cups.findAttribute(response, "job-state", IPP_TAG_ENUM)) {
    progress.job = static_cast<JobState>(cups.getInteger(a, 0));
  }
  progress.jobMessage = attributeText(cups, response, "job-printer-state-message");
  cups.deleteIpp(response);
  return connection_->queueState(name_, progress.queue, nullptr);
}

Status PrintQueue::failJob(Status result) {
  cancelJob();
  return result;
}

void PrintQueue::cancelJob() {
  if (!jobOpen()) return;
  // The job's connection may sit in the middle of its upload or be stuck on
  // a silent server: the cancel goes through a connection of its own.
  if (!sendCancel(jobId_)) owedCancel_ = jobId_;
  // What was half sent leaves the connection unusable.
  if (documentOpen_) connection_->drop();
  endJob();
}

bool PrintQueue::sendCancel(int id) {
  QueueConnection canceller;
  if (!canceller.connect(connection_->server(), kCancelTimeout).ok()) return false;
  canceller.arm();
  const ipp_status_t status = canceller.cups().cancelJob2(canceller.http(), name_.c_str(), id, 0);
  // Not possible: the job had ended already.
  return !canceller.timedOut() && (!ippFailed(status) || status == IPP_STATUS_ERROR_NOT_POSSIBLE);
}

void PrintQueue::settleOwedCancel() {
  if (owedCancel_ != 0 && sendCancel(owedCancel_)) owedCancel_ = 0;
}

void PrintQueue::endJob() {
  jobId_ = 0;
  documentOpen_ = false;
  signals::releaseEndingSignals();
}

}  // namespace folix
