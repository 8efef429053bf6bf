#include "output/print_queue.h"

#include <cups/cups.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace folix {

namespace {

using Clock = std::chrono::steady_clock;

// libcups calls back this often while it waits for the server; each call
// looks at the deadline and at a pending signal.
constexpr double kWaitSlice = 0.2;
// A cancel is sent when the job's own connection may be stuck: it gets its
// own short limit so that a frozen server still ends the run in time.
constexpr std::chrono::milliseconds kCancelTimeout{2000};
// Larger writes are cut into pieces, each with its own deadline.
constexpr std::size_t kWritePiece = 64 * 1024;

// The signals that cancel an open job. Handlers can reach only plain
// static data.
constexpr std::array<int, 3> kCancelSignals = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t gPendingSignal = 0;
std::array<struct sigaction, kCancelSignals.size()> gPreviousActions{};
bool gGuardInstalled = false;

void onCancelSignal(int sig) { gPendingSignal = sig; }

void installSignalGuard() {
  if (gGuardInstalled) return;
  gPendingSignal = 0;
  struct sigaction action {};
  action.sa_handler = onCancelSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kCancelSignals.size(); ++i) {
    ::sigaction(kCancelSignals[i], nullptr, &gPreviousActions[i]);
    // An ignored signal (nohup) cannot end the run and so needs no cancel.
    if (gPreviousActions[i].sa_handler != SIG_IGN) ::sigaction(kCancelSignals[i], &action, nullptr);
  }
  gGuardInstalled = true;
}

void removeSignalGuard() {
  if (!gGuardInstalled) return;
  for (std::size_t i = 0; i < kCancelSignals.size(); ++i) {
    ::sigaction(kCancelSignals[i], &gPreviousActions[i], nullptr);
  }
  gGuardInstalled = false;
}

// Gives a signal that arrived while the job was open its own action (the
// terminal is put back, the program ends), now that the job is canceled.
void passOnPendingSignal() {
  const int sig = gPendingSignal;
  gPendingSignal = 0;
  removeSignalGuard();
  if (sig != 0) ::raise(sig);
}

// Interactive password prompts would read from a terminal in raw mode.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// "name/instance" names the queue "name".
std::string queueOfDestination(std::string_view destination) {
  return std::string(destination.substr(0, destination.find('/')));
}

// The queue of the last Default line of an lpoptions file, or empty.
std::string lpoptionsDefault(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    const std::string text = trim(line);
    if (text.size() > 8 && lower(text.substr(0, 7)) == "default" && (text[7] == ' ' || text[7] == '\t')) {
      const std::string rest = trim(text.substr(8));
      const std::string destination = rest.substr(0, rest.find_first_of(" \t"));
      if (!destination.empty()) found = queueOfDestination(destination);
    }
  }
  return found;
}

std::string attributeText(ipp_t* response, const char* name) {
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
  if (attribute == nullptr) return {};
  const char* value = ippGetString(attribute, 0, nullptr);
  return value != nullptr ? value : std::string();
}

QueueState queueStateFrom(ipp_t* response) {
  QueueState state;
  state.makeAndModel = attributeText(response, "printer-make-and-model");
  state.deviceId = attributeText(response, "printer-device-id");
  state.message = attributeText(response, "printer-state-message");
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    state.acceptingJobs = ippGetBoolean(a, 0) != 0;
  }
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
    state.printer = static_cast<PrinterState>(ippGetInteger(a, 0));
  }
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(a); ++i) {
      const char* reason = ippGetString(a, i, nullptr);
      if (reason != nullptr && std::strcmp(reason, "none") != 0) state.reasons.emplace_back(reason);
    }
  }
  return state;
}

bool outOfPaper(const QueueState& state) {
  return std::any_of(state.reasons.begin(), state.reasons.end(),
                     [](const std::string& reason) { return reason.rfind("media-empty", 0) == 0; });
}

// The queue's own words: its message, else its reasons.
std::string stateWords(const QueueState& state) {
  if (!state.message.empty()) return state.message;
  std::string words;
  for (const std::string& reason : state.reasons) {
    if (!words.empty()) words += ", ";
    words += reason;
  }
  return words;
}

std::string withWords(std::string text, const std::string& words) {
  if (!words.empty()) text += ": " + words;
  return text;
}

// Why a printer in this state would not print a job sent now, or success.
QueueResult blockedPrinter(const std::string& queue, const QueueState& state) {
  if (outOfPaper(state)) {
    return QueueResult::failure(ErrorNumber::outOfPaper,
                                withWords("Queue " + queue + " is out of paper", stateWords(state)));
  }
  if (state.printer == PrinterState::stopped) {
    return QueueResult::failure(ErrorNumber::deviceFault,
                                withWords("Queue " + queue + " is stopped", stateWords(state)));
  }
  return QueueResult::success();
}

const char* const kPrinterAttributes[] = {"printer-name",
                                          "printer-state",
                                          "printer-state-reasons",
                                          "printer-state-message",
                                          "printer-is-accepting-jobs",
                                          "printer-make-and-model",
                                          "printer-device-id"};
const char* const kJobAttributes[] = {"job-state", "job-state-reasons", "job-printer-state-message"};

std::string printerUri(const std::string& queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", queue.c_str());
  return uri;
}

bool ippFailed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

}  // namespace

// One connection to the server with a deadline on every wait.
struct PrintQueue::Connection {
  QueueServer server;
  http_t* http = nullptr;
  Clock::time_point deadline{};
  std::chrono::milliseconds limit{};
  bool timedOut = false;
  bool interrupted = false;

  ~Connection() {
    if (http != nullptr) httpClose(http);
  }

  static int onWait(http_t*, void* data) {
    auto* self = static_cast<Connection*>(data);
    if (gGuardInstalled && gPendingSignal != 0) {
      self->interrupted = true;
      return 0;
    }
    if (Clock::now() >= self->deadline) {
      self->timedOut = true;
      return 0;
    }
    return 1;
  }

  // Starts the time limit of the next call.
  void arm() {
    deadline = Clock::now() + limit;
    timedOut = false;
    interrupted = false;
  }

  // Connects with the limit; on failure the result says why.
  QueueResult connect(const QueueServer& to, std::chrono::milliseconds timeLimit) {
    server = to;
    if (!server.named) {
      server.host = cupsServer();
      server.port = ippPort();
      server.named = true;
    }
    limit = timeLimit;
    cupsSetPasswordCB2(noPassword, nullptr);
    errno = 0;
    http = httpConnect2(server.host.c_str(), server.port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                        static_cast<int>(limit.count()), nullptr);
    if (http == nullptr) {
      const int err = errno;
      const std::string where = "CUPS server " + serverName();
      if (err == ETIMEDOUT) return QueueResult::failure(ErrorNumber::deviceTimedOut, where + " did not answer");
      // libcups closes what it tried before it gives up, and that close can
      // leave its own errno (EBADF) in place of the connect's.
      const bool known = err != 0 && err != EBADF;
      return QueueResult::failure(ErrorNumber::deviceUnavailable,
                                  withWords("No " + where, known ? std::strerror(err) : "not reachable"));
    }
    httpSetTimeout(http, kWaitSlice, onWait, this);
    return QueueResult::success();
  }

  std::string serverName() const {
    if (!server.host.empty() && server.host.front() == '/') return server.host;
    return server.host + ":" + std::to_string(server.port);
  }

  // The failure of the last call: a timeout, or the server's words with
  // the given number.
  QueueResult lastFailure(ErrorNumber number, const std::string& what) const {
    if (timedOut)
      return QueueResult::failure(ErrorNumber::deviceTimedOut, "CUPS server " + serverName() + " did not answer");
    return QueueResult::failure(number, withWords(what, cupsLastErrorString()));
  }

  // After a cut upload the connection is dropped; the next call opens a
  // new one. Never the libcups default connection, which has no limits.
  bool usable() {
    if (http != nullptr) return true;
    const QueueServer to = server;
    return connect(to, limit).ok();
  }

  // Sends request (consumed) to resource; null and the failure on error.
  ipp_t* exchange(ipp_t* request, const char* resource) {
    if (!usable()) {
      ippDelete(request);
      return nullptr;
    }
    arm();
    return cupsDoRequest(http, request, resource);
  }

  QueueResult queueState(const std::string& queue, QueueState& state, std::string* canonicalName) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(queue).c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
    ipp_t* response = exchange(request, "/");
    const ipp_status_t status = cupsLastError();
    if (response == nullptr || ippFailed(status)) {
      ippDelete(response);
      if (!timedOut && status == IPP_STATUS_ERROR_NOT_FOUND) {
        return QueueResult::failure(ErrorNumber::deviceUnavailable, "No print queue named " + queue);
      }
      return lastFailure(ErrorNumber::deviceUnavailable, "Queue " + queue);
    }
    state = queueStateFrom(response);
    if (canonicalName != nullptr) {
      const std::string named = attributeText(response, "printer-name");
      *canonicalName = named.empty() ? queue : named;
    }
    ippDelete(response);
    return QueueResult::success();
  }

  QueueResult serverDefault(std::string& queue) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* response = exchange(request, "/");
    const ipp_status_t status = cupsLastError();
    if (response == nullptr || ippFailed(status)) {
      ippDelete(response);
      if (!timedOut && status == IPP_STATUS_ERROR_NOT_FOUND) {
        return QueueResult::failure(ErrorNumber::deviceUnavailable, "No default print queue");
      }
      return lastFailure(ErrorNumber::deviceUnavailable, "No default print queue");
    }
    queue = attributeText(response, "printer-name");
    ippDelete(response);
    if (queue.empty()) return QueueResult::failure(ErrorNumber::deviceUnavailable, "No default print queue");
    return QueueResult::success();
  }
};

QueueServer QueueServer::fromEnvironment() {
  QueueServer server;
  server.named = false;
  return server;
}

bool deviceIdRefusesPcl(std::string_view deviceId) {
  bool listed = false;
  std::size_t start = 0;
  while (start < deviceId.size()) {
    std::size_t end = deviceId.find(';', start);
    if (end == std::string_view::npos) end = deviceId.size();
    const std::string_view field = deviceId.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = lower(trim(field.substr(0, colon)));
    if (key != "cmd" && key != "command set") continue;
    listed = true;
    std::string_view sets = field.substr(colon + 1);
    std::size_t from = 0;
    while (from <= sets.size()) {
      std::size_t to = sets.find(',', from);
      if (to == std::string_view::npos) to = sets.size();
      const std::string set = lower(trim(sets.substr(from, to - from)));
      from = to + 1;
      // PCL, or PCL with a level from 5: PCLXL and PCL3GUI are other
      // languages that share the letters.
      if (set == "pcl") return false;
      if (set.size() > 3 && set.rfind("pcl", 0) == 0 && std::isdigit(static_cast<unsigned char>(set[3])) &&
          set[3] >= '5') {
        return false;
      }
    }
  }
  return listed;
}

std::string queueStatusText(const JobProgress& progress, std::size_t width) {
  std::string text;
  if (progress.queue.printer == PrinterState::stopped || progress.job == JobState::stopped) {
    text = withWords("Stopped", stateWords(progress.queue));
  } else if (outOfPaper(progress.queue)) {
    text = "Out of paper";
  } else {
    switch (progress.job) {
      case JobState::pending: text = "Job waiting"; break;
      case JobState::held: text = "Job held"; break;
      case JobState::processing: text = "Job printing"; break;
      case JobState::completed: text = "Job printed"; break;
      case JobState::canceled: text = "Job canceled"; break;
      case JobState::aborted: text = "Job aborted"; break;
      case JobState::stopped: break;
    }
  }
  // Only printable single bytes reach the screen cells.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  }
  if (text.size() > width) text.resize(width);
  return text;
}

std::string clientDefaultQueueName() {
  if (const char* lpdest = std::getenv("LPDEST"); lpdest != nullptr && *lpdest != '\0') {
    return queueOfDestination(lpdest);
  }
  if (const char* printer = std::getenv("PRINTER");
      printer != nullptr && *printer != '\0' && std::strcmp(printer, "lp") != 0) {
    return queueOfDestination(printer);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    std::string found = lpoptionsDefault(std::string(home) + "/.cups/lpoptions");
    if (!found.empty()) return found;
  }
  // libcups reads its server root from CUPS_SERVERROOT, else /etc/cups.
  const char* root = std::getenv("CUPS_SERVERROOT");
  return lpoptionsDefault(std::string(root != nullptr && *root != '\0' ? root : "/etc/cups") + "/lpoptions");
}

QueueResult PrintQueue::open(const QueueServer& server, std::string_view name, std::unique_ptr<PrintQueue>& queue) {
  queue.reset();
  auto connection = std::make_unique<Connection>();
  if (QueueResult connected = connection->connect(server, server.timeout); !connected.ok()) return connected;

  std::string wanted(name);
  if (wanted.empty()) wanted = clientDefaultQueueName();
  if (wanted.empty()) {
    if (QueueResult found = connection->serverDefault(wanted); !found.ok()) return found;
  }
  QueueState state;
  std::string canonical;
  if (QueueResult looked = connection->queueState(wanted, state, &canonical); !looked.ok()) return looked;
  queue.reset(new PrintQueue(std::move(connection), std::move(canonical)));
  return QueueResult::success();
}

PrintQueue::PrintQueue(std::unique_ptr<Connection> connection, std::string name)
    : connection_(std::move(connection)), name_(std::move(name)) {}

PrintQueue::~PrintQueue() {
  if (jobOpen()) cancelJob();
  // A server that was silent when its job was canceled may hear it now.
  settleOwedCancel();
}

QueueResult PrintQueue::readState(QueueState& state) { return connection_->queueState(name_, state, nullptr); }

QueueResult PrintQueue::checkReady() {
  QueueState state;
  if (QueueResult read = readState(state); !read.ok()) return read;
  if (!state.acceptingJobs) {
    return QueueResult::failure(ErrorNumber::deviceUnavailable,
                                withWords("Queue " + name_ + " is not accepting jobs", state.message));
  }
  if (QueueResult blocked = blockedPrinter(name_, state); !blocked.ok()) return blocked;
  if (deviceIdRefusesPcl(state.deviceId)) {
    std::string printer = state.makeAndModel.empty() ? std::string("its printer") : state.makeAndModel;
    return QueueResult::failure(ErrorNumber::deviceUnavailable,
                                "Queue " + name_ + " does not take PCL: " + printer + " has " + state.deviceId);
  }
  return QueueResult::success();
}

QueueResult PrintQueue::startJob(std::string_view title) {
  if (jobOpen()) return QueueResult::failure(ErrorNumber::channelAlreadyOpen, "A job is already open");
  if (!connection_->usable()) return connection_->lastFailure(ErrorNumber::deviceUnavailable, "No CUPS server");
  settleOwedCancel();
  http_t* http = connection_->http;
  const std::string jobTitle(title);
  // From here on a signal must not end the run before the job it may have
  // created is canceled.
  installSignalGuard();
  connection_->arm();
  const int id = cupsCreateJob(http, name_.c_str(), jobTitle.c_str(), 0, nullptr);
  if (id != 0) {
    jobId_ = id;
    lastJobId_ = id;
  }
  if (gPendingSignal != 0) {
    cancelJob();
    passOnPendingSignal();
    return QueueResult::failure(ErrorNumber::deviceFault, "Job canceled");
  }
  if (id == 0) {
    passOnPendingSignal();
    if (!connection_->timedOut && cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
      return QueueResult::failure(ErrorNumber::deviceUnavailable, "Queue " + name_ + " is not accepting jobs");
    }
    return connection_->lastFailure(ErrorNumber::deviceUnavailable, "Queue " + name_ + " refused the job");
  }
  connection_->arm();
  const http_status_t started = cupsStartDocument(http, name_.c_str(), id, jobTitle.c_str(), CUPS_FORMAT_RAW, 1);
  if (gPendingSignal != 0) {
    cancelJob();
    return QueueResult::failure(ErrorNumber::deviceFault, "Job canceled");
  }
  if (started != HTTP_STATUS_CONTINUE) {
    return failJob(connection_->lastFailure(ErrorNumber::deviceIoError, "Lost the connection to the CUPS server"));
  }
  documentOpen_ = true;
  return QueueResult::success();
}

QueueResult PrintQueue::write(std::string_view bytes) {
  if (!documentOpen_) return QueueResult::failure(ErrorNumber::badChannel, "No job is open");
  while (!bytes.empty()) {
    const std::size_t piece = std::min(bytes.size(), kWritePiece);
    connection_->arm();
    const http_status_t status = cupsWriteRequestData(connection_->http, bytes.data(), piece);
    if (gPendingSignal != 0) {
      cancelJob();
      return QueueResult::failure(ErrorNumber::deviceFault, "Job canceled");
    }
    if (status != HTTP_STATUS_CONTINUE) {
      return failJob(connection_->lastFailure(ErrorNumber::deviceIoError, "Lost the connection to the CUPS server"));
    }
    bytes.remove_prefix(piece);
  }
  return QueueResult::success();
}

QueueResult PrintQueue::finishJob(const std::function<void(const JobProgress&)>& onProgress,
                                  std::chrono::milliseconds pollInterval) {
  if (!documentOpen_) return QueueResult::failure(ErrorNumber::badChannel, "No job is open");
  connection_->arm();
  const ipp_status_t finished = cupsFinishDocument(connection_->http, name_.c_str());
  documentOpen_ = false;
  if (gPendingSignal != 0) {
    cancelJob();
    return QueueResult::failure(ErrorNumber::deviceFault, "Job canceled");
  }
  if (ippFailed(finished)) {
    return failJob(connection_->lastFailure(ErrorNumber::deviceIoError, "Lost the connection to the CUPS server"));
  }
  const std::string job = name_ + "-" + std::to_string(jobId_);
  for (;;) {
    JobProgress progress;
    if (QueueResult polled = pollJob(progress); !polled.ok()) return failJob(polled);
    if (onProgress) onProgress(progress);
    switch (progress.job) {
      case JobState::completed: endJob(); return QueueResult::success();
      case JobState::canceled:
        endJob();
        return QueueResult::failure(ErrorNumber::deviceFault,
                                    withWords("Job " + job + " was canceled", progress.jobMessage));
      case JobState::aborted:
        endJob();
        return QueueResult::failure(ErrorNumber::deviceFault,
                                    withWords("Job " + job + " was aborted", progress.jobMessage));
      case JobState::processing:
        // What the printer meets while it prints is its own business: one
        // waiting for paper goes on once the paper is in. (A printer that
        // CUPS stops sends its job back to pending.)
        break;
      case JobState::pending:
      case JobState::held:
      case JobState::stopped:
        if (QueueResult blocked = blockedPrinter(name_, progress.queue); !blocked.ok()) return failJob(blocked);
        break;
    }
    const auto until = Clock::now() + pollInterval;
    while (gPendingSignal == 0 && Clock::now() < until) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
      timespec pause{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
      ::nanosleep(&pause, nullptr);
    }
    if (gPendingSignal != 0) {
      cancelJob();
      return QueueResult::failure(ErrorNumber::deviceFault, "Job canceled");
    }
  }
}

QueueResult PrintQueue::pollJob(JobProgress& progress) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(name_).c_str());
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId_);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kJobAttributes)), nullptr, kJobAttributes);
  ipp_t* response = connection_->exchange(request, "/");
  const ipp_status_t status = cupsLastError();
  if (response == nullptr || ippFailed(status)) {
    ippDelete(response);
    if (connection_->interrupted) return QueueResult::failure(ErrorNumber::deviceFault, "Job canceled");
    return connection_->lastFailure(ErrorNumber::deviceFault,
                                    "Job " + name_ + "-" + std::to_string(jobId_) + " is lost");
  }
  if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
    progress.job = static_cast<JobState>(ippGetInteger(a, 0));
  }
  progress.jobMessage = attributeText(response, "job-printer-state-message");
  ippDelete(response);
  return connection_->queueState(name_, progress.queue, nullptr);
}

QueueResult PrintQueue::failJob(QueueResult result) {
  cancelJob();
  return result;
}

void PrintQueue::cancelJob() {
  if (!jobOpen()) return;
  // The job's connection may sit in the middle of its upload or be stuck on
  // a silent server: the cancel goes through a connection of its own.
  if (!sendCancel(jobId_)) owedCancel_ = jobId_;
  if (documentOpen_) {
    // What was half sent leaves the connection unusable.
    httpClose(connection_->http);
    connection_->http = nullptr;
  }
  endJob();
}

bool PrintQueue::sendCancel(int id) {
  Connection canceller;
  if (!canceller.connect(connection_->server, kCancelTimeout).ok()) return false;
  canceller.arm();
  const ipp_status_t status = cupsCancelJob2(canceller.http, name_.c_str(), id, 0);
  // Not possible: the job had ended already.
  return !canceller.timedOut && (!ippFailed(status) || status == IPP_STATUS_ERROR_NOT_POSSIBLE);
}

void PrintQueue::settleOwedCancel() {
  if (owedCancel_ != 0 && sendCancel(owedCancel_)) owedCancel_ = 0;
}

void PrintQueue::endJob() {
  jobId_ = 0;
  documentOpen_ = false;
  passOnPendingSignal();
}

}  // namespace folix
