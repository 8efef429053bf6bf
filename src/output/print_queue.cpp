#include "output/print_queue.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/signals.h"

namespace folix {

namespace {

using Clock = std::chrono::steady_clock;

// A cancel is sent when the job's own connection may be stuck: it gets its
// own short limit so that a frozen server still ends the run in time.
constexpr std::chrono::milliseconds kCancelTimeout{2000};
// An owed cancel is tried again this often.
constexpr std::chrono::milliseconds kCancelInterval{2000};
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
  // A server that was silent when its job was canceled may hear it now;
  // whoever wanted the cancel settled has done so by now.
  if (owed_.id != 0 && sendCancel(owed_.id)) owed_ = {};
  owed_ = {};
  updateSignalHold();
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
  if (owed_.id != 0) tryOwedCancel();
  const CupsLibrary& cups = connection_->cups();
  const std::string jobTitle(title);
  // From here on a signal must not end the run before the job it may have
  // created is canceled.
  if (!holdingSignals_) {
    signals::holdEndingSignals();
    holdingSignals_ = true;
  }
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
  if (signals::pendingEndingSignal() != 0) return endOnSignal();
  if (id == 0) {
    updateSignalHold();
    // The server may have made the job and not said so: no id to cancel.
    if (connection_->timedOut()) {
      const Status silent = connection_->lastFailure(ErrorNumber::deviceTimedOut, "");
      return silent.withWords(withWords(silent.words(), "a job may be left on it (lpstat -o " + name_ + ")"));
    }
    if (cups.lastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
      return failure(ErrorNumber::deviceUnavailable, Operation::open, "Queue " + name_ + " is not accepting jobs");
    }
    return connection_->lastFailure(ErrorNumber::deviceUnavailable, "Queue " + name_ + " refused the job");
  }
  nextEvent_ = 1;
  retryInterval_ = -1;
  if (Status subscribed = connection_->subscribeToJob(name_, id, subscription_); !subscribed.ok()) {
    return failJob(subscribed);
  }
  if (signals::pendingEndingSignal() != 0) return endOnSignal();
  connection_->arm();
  const http_status_t started =
      cups.startDocument(connection_->http(), name_.c_str(), id, jobTitle.c_str(), ticket.documentFormat.c_str(), 1);
  if (signals::pendingEndingSignal() != 0) return endOnSignal();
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
    if (signals::pendingEndingSignal() != 0) return endOnSignal();
    if (status != HTTP_STATUS_CONTINUE) {
      // A failed send is a write failure, as on a file or a port.
      return failJob(connection_->lastFailure(ErrorNumber::deviceIoError, "Lost the connection to the CUPS server",
                                              Operation::write));
    }
    bytes.remove_prefix(piece);
  }
  return {};
}

Status PrintQueue::finishJob(const std::function<void(const JobProgress&)>& onProgress, const QueueWait& wait) {
  if (!documentOpen_) return failure(ErrorNumber::badChannel, Operation::close, "No job is open");
  connection_->arm();
  const ipp_status_t finished = connection_->cups().finishDocument(connection_->http(), name_.c_str());
  // An upload the server did not confirm is no job anyone can count on.
  if (signals::pendingEndingSignal() != 0) return endOnSignal();
  if (ippFailed(finished)) {
    return failJob(connection_->lastFailure(ErrorNumber::deviceIoError, "Lost the connection to the CUPS server",
                                            Operation::close));
  }
  documentOpen_ = false;
  const std::string job = jobName(jobId_);
  // When the job last made progress, while it makes none.
  Clock::time_point stalledSince{};
  bool stalled = false;
  for (;;) {
    JobProgress progress;
    if (Status polled = pollJob(progress); !polled.ok()) {
      if (connection_->interrupted()) return endOnSignal();
      // From here on the job is the user's: the server has it, and only
      // the server can tell whether it prints.
      endJob();
      connection_->drop();
      return polled;
    }
    if (onProgress) onProgress(progress);
    const SituationEntry& entry = entryOf(situationOf(progress));
    const auto ended = [&] { return failure(entry.number, Operation::close, queueEndWords(progress, job, name_)); };
    switch (entry.ending) {
      case WaitEnding::completes: endJob(); return {};
      case WaitEnding::fails: endJob(); return ended();
      case WaitEnding::cancels: return failJob(ended());
      case WaitEnding::stalls:
        if (!stalled) stalledSince = Clock::now();
        stalled = true;
        if (wait.limit.count() > 0 && Clock::now() - stalledSince >= wait.limit) {
          endJob();
          return ended();
        }
        break;
      case WaitEnding::waits: stalled = false; break;
    }
    const auto until = Clock::now() + wait.pollInterval;
    while (signals::pendingEndingSignal() == 0 && Clock::now() < until) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
      timespec pause{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
      ::nanosleep(&pause, nullptr);
    }
    if (signals::pendingEndingSignal() != 0) return endOnSignal();
  }
}

Status PrintQueue::pollJob(JobProgress& progress) {
  const CupsLibrary& cups = connection_->cups();
  const std::string job = jobName(jobId_);
  const Status silent = failure(
      ErrorNumber::deviceTimedOut, Operation::close,
      "Job " + job + " was sent, and the queue stopped answering: it may still print (lpstat -o " + name_ + ")");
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
    // Only a server that answers can say the job is gone.
    if (response != nullptr && status == IPP_STATUS_ERROR_NOT_FOUND) {
      return failure(ErrorNumber::deviceFault, Operation::close, "Job " + job + " is lost");
    }
    return silent;
  }
  if (ipp_attribute_t* a = cups.findAttribute(response, "job-state", IPP_TAG_ENUM)) {
    progress.job = static_cast<JobState>(cups.getInteger(a, 0));
  }
  if (ipp_attribute_t* a = cups.findAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < cups.getCount(a); ++i) {
      const char* reason = cups.getString(a, i, nullptr);
      if (reason != nullptr && std::strcmp(reason, "none") != 0) progress.jobReasons.emplace_back(reason);
    }
  }
  progress.jobMessage = attributeText(cups, response, "job-printer-state-message");
  cups.deleteIpp(response);
  if (progress.job == JobState::held) readRetry(progress);
  if (connection_->interrupted()) return canceled();
  if (connection_->timedOut()) return silent;
  if (!connection_->queueState(name_, progress.queue, nullptr).ok()) {
    return connection_->interrupted() ? canceled() : silent;
  }
  return {};
}

void PrintQueue::readRetry(JobProgress& progress) {
  std::vector<QueueConnection::JobEvent> events;
  if (subscription_ != 0 && connection_->jobEvents(name_, subscription_, nextEvent_, events).ok()) {
    for (const QueueConnection::JobEvent& event : events) {
      if (event.state != static_cast<int>(JobState::held)) continue;
      // "Job held for 300 seconds since it could not be sent.": the number
      // is the interval in any language the server speaks.
      const auto digit =
          std::find_if(event.text.begin(), event.text.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (digit == event.text.end()) continue;
      retryInterval_ = std::atoi(&*digit);
      heldAt_ = Clock::now();
    }
  }
  if (retryInterval_ < 0) return;
  const auto held = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - heldAt_).count();
  progress.retryInterval = retryInterval_;
  progress.retryIn = static_cast<int>(std::max<long long>(0, retryInterval_ - held));
}

Status PrintQueue::failJob(Status result) {
  cancelJob();
  return result;
}

Status PrintQueue::endOnSignal() {
  cancelJob();
  settleCancel();
  // Nothing is held any more: the signal has taken its course by now.
  updateSignalHold();
  return canceled();
}

void PrintQueue::cancelJob() {
  if (!jobOpen()) return;
  const auto start = Clock::now();
  // The job's connection may sit in the middle of its upload or be stuck on
  // a silent server: the cancel goes through a connection of its own.
  if (!sendCancel(jobId_)) owed_ = {jobId_, start + kCancelInterval, start + connection_->server().cancelRetry};
  // What was half sent leaves the connection unusable.
  if (documentOpen_) connection_->drop();
  endJob();
}

bool PrintQueue::sendCancel(int id) {
  QueueConnection canceller;
  if (!canceller.connect(connection_->server(), kCancelTimeout).ok()) return false;
  canceller.setOnlyNewSignals(true);
  canceller.arm();
  const ipp_status_t status = canceller.cups().cancelJob2(canceller.http(), name_.c_str(), id, 0);
  // Not possible: the job had ended already.
  return !canceller.timedOut() && !canceller.interrupted() &&
         (!ippFailed(status) || status == IPP_STATUS_ERROR_NOT_POSSIBLE);
}

void PrintQueue::tryOwedCancel() {
  const auto start = Clock::now();
  if (sendCancel(owed_.id)) {
    owed_ = {};
  } else {
    owed_.nextTry = start + kCancelInterval;
  }
}

void PrintQueue::giveUpCancel() {
  const std::string job = jobName(owed_.id);
  owed_ = {};
  notify("Job " + job + " may be left on the server: cancel " + job);
}

// Polls between the looks for a key rather than a thread of its own: the
// cancel, the held signals and libcups stay on one thread, and nothing is
// left running when a signal ends the run. A key pressed during a try is
// seen when the try ends, 2 s later at most.
bool PrintQueue::retryCancel() {
  if (signals::pendingEndingSignal() != 0 && holdingSignals_) static_cast<void>(endOnSignal());
  if (owed_.id == 0) return false;
  if (Clock::now() >= owed_.nextTry) tryOwedCancel();
  if (owed_.id != 0 && Clock::now() >= owed_.until) giveUpCancel();
  if (owed_.id == 0) updateSignalHold();
  return owed_.id != 0;
}

void PrintQueue::settleCancel() {
  if (owed_.id == 0) return;
  const int noted = signals::notedEndingSignals();
  const bool afterSignal = signals::pendingEndingSignal() != 0;
  notify("Canceling job " + jobName(owed_.id) + " on the server (Ctrl-C " + (afterSignal ? "again " : "") +
         "leaves it there)");
  while (owed_.id != 0 && Clock::now() < owed_.until && signals::notedEndingSignals() == noted) {
    if (Clock::now() >= owed_.nextTry) {
      tryOwedCancel();
      continue;
    }
    timespec pause{0, 20 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  if (owed_.id != 0) giveUpCancel();
  updateSignalHold();
}

void PrintQueue::endJob() {
  jobId_ = 0;
  documentOpen_ = false;
  subscription_ = 0;
  updateSignalHold();
}

void PrintQueue::updateSignalHold() {
  if (!holdingSignals_ || jobId_ != 0 || owed_.id != 0) return;
  holdingSignals_ = false;
  signals::releaseEndingSignals();
}

void PrintQueue::notify(const std::string& line) const {
  if (notice_) notice_(line);
}

}  // namespace folix
