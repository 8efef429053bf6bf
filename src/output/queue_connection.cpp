#include "output/queue_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/signals.h"

namespace folix {

namespace {

using Clock = std::chrono::steady_clock;

// libcups calls back this often while it waits for the server; each call
// looks at the deadline and at a held signal.
constexpr double kWaitSlice = 0.2;

// Interactive password prompts would read from a terminal in raw mode.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

const char* const kPrinterAttributes[] = {"printer-name",
                                          "printer-state",
                                          "printer-state-reasons",
                                          "printer-state-message",
                                          "printer-is-accepting-jobs",
                                          "printer-make-and-model",
                                          "printer-device-id",
                                          "document-format-supported",
                                          "sides-supported"};

std::vector<std::string> attributeTexts(const CupsLibrary& cups, ipp_t* response, const char* name) {
  std::vector<std::string> texts;
  if (ipp_attribute_t* a = cups.findAttribute(response, name, IPP_TAG_ZERO)) {
    for (int i = 0; i < cups.getCount(a); ++i) {
      if (const char* text = cups.getString(a, i, nullptr); text != nullptr) texts.emplace_back(text);
    }
  }
  return texts;
}

QueueState queueStateFrom(const CupsLibrary& cups, ipp_t* response) {
  QueueState state;
  state.makeAndModel = attributeText(cups, response, "printer-make-and-model");
  state.deviceId = attributeText(cups, response, "printer-device-id");
  state.message = attributeText(cups, response, "printer-state-message");
  state.documentFormats = attributeTexts(cups, response, "document-format-supported");
  state.sides = attributeTexts(cups, response, "sides-supported");
  if (ipp_attribute_t* a = cups.findAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    state.acceptingJobs = cups.getBoolean(a, 0) != 0;
  }
  if (ipp_attribute_t* a = cups.findAttribute(response, "printer-state", IPP_TAG_ENUM)) {
    state.printer = static_cast<PrinterState>(cups.getInteger(a, 0));
  }
  if (ipp_attribute_t* a = cups.findAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < cups.getCount(a); ++i) {
      const char* reason = cups.getString(a, i, nullptr);
      if (reason != nullptr && std::strcmp(reason, "none") != 0) state.reasons.emplace_back(reason);
    }
  }
  return state;
}

}  // namespace

QueueServer QueueServer::fromEnvironment() {
  QueueServer server;
  server.named = false;
  return server;
}

std::string printerUri(const CupsLibrary& cups, const std::string& queue) {
  char uri[HTTP_MAX_URI];
  const std::string resource = "/printers/" + queue;
  cups.assembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, resource.c_str());
  return uri;
}

std::string attributeText(const CupsLibrary& cups, ipp_t* response, const char* name) {
  ipp_attribute_t* attribute = cups.findAttribute(response, name, IPP_TAG_ZERO);
  if (attribute == nullptr) return {};
  const char* value = cups.getString(attribute, 0, nullptr);
  return value != nullptr ? value : std::string();
}

QueueConnection::~QueueConnection() { drop(); }

int QueueConnection::onWait(http_t*, void* data) {
  auto* self = static_cast<QueueConnection*>(data);
  const bool signaled = self->onlyNewSignals_ ? signals::notedEndingSignals() != self->signalsAtArm_
                                              : signals::pendingEndingSignal() != 0;
  if (signaled) {
    self->interrupted_ = true;
    return 0;
  }
  if (Clock::now() >= self->deadline_) {
    self->timedOut_ = true;
    return 0;
  }
  return 1;
}

void QueueConnection::arm() {
  deadline_ = Clock::now() + limit_;
  timedOut_ = false;
  interrupted_ = false;
  signalsAtArm_ = signals::notedEndingSignals();
}

void QueueConnection::drop() {
  if (http_ != nullptr) cups_->close(http_);
  http_ = nullptr;
}

Status QueueConnection::connect(const QueueServer& to, std::chrono::milliseconds timeLimit) {
  auto failure = [](ErrorNumber number, std::string words) {
    return Status(number, Operation::open, printerChannel, std::move(words));
  };
  cups_ = cupsLibrary();
  server_ = to;
  limit_ = timeLimit;
  if (cups_ == nullptr) return failure(ErrorNumber::deviceUnavailable, "No CUPS server: libcups.so.2 cannot be loaded");
  if (!server_.named) {
    server_.host = cups_->server();
    server_.port = cups_->port();
    server_.named = true;
  }
  cups_->setPasswordCB2(noPassword, nullptr);
  errno = 0;
  http_ = cups_->connect2(server_.host.c_str(), server_.port, nullptr, AF_UNSPEC, cups_->encryption(), 1,
                          static_cast<int>(limit_.count()), nullptr);
  if (http_ == nullptr) {
    const int err = errno;
    const std::string where = "CUPS server " + serverName();
    if (err == ETIMEDOUT) return failure(ErrorNumber::deviceTimedOut, where + " did not answer");
    // libcups closes what it tried before it gives up, and that close can
    // leave its own errno (EBADF) in place of the connect's.
    const bool known = err != 0 && err != EBADF;
    return failure(ErrorNumber::deviceUnavailable,
                   withWords("No " + where, known ? std::strerror(err) : "not reachable"));
  }
  cups_->setTimeout(http_, kWaitSlice, onWait, this);
  return {};
}

std::string QueueConnection::serverName() const {
  if (!server_.host.empty() && server_.host.front() == '/') return server_.host;
  return server_.host + ":" + std::to_string(server_.port);
}

Status QueueConnection::lastFailure(ErrorNumber number, const std::string& what, Operation operation) const {
  if (timedOut_) {
    return Status(ErrorNumber::deviceTimedOut, operation, printerChannel,
                  "CUPS server " + serverName() + " did not answer");
  }
  return Status(number, operation, printerChannel, withWords(what, cups_->lastErrorString()));
}

bool QueueConnection::usable() {
  if (http_ != nullptr) return true;
  const QueueServer to = server_;
  return connect(to, limit_).ok();
}

ipp_t* QueueConnection::exchange(ipp_t* request, const char* resource) {
  if (!usable()) {
    cups_->deleteIpp(request);
    return nullptr;
  }
  arm();
  return cups_->doRequest(http_, request, resource);
}

Status QueueConnection::queueState(const std::string& queue, QueueState& state, std::string* canonicalName) {
  ipp_t* request = cups_->newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  cups_->addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(*cups_, queue).c_str());
  cups_->addStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    static_cast<int>(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
  ipp_t* response = exchange(request, "/");
  const ipp_status_t status = cups_->lastError();
  if (response == nullptr || ippFailed(status)) {
    cups_->deleteIpp(response);
    if (!timedOut_ && status == IPP_STATUS_ERROR_NOT_FOUND) {
      return Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel, "No print queue named " + queue);
    }
    return lastFailure(ErrorNumber::deviceUnavailable, "Queue " + queue);
  }
  state = queueStateFrom(*cups_, response);
  if (canonicalName != nullptr) {
    const std::string named = attributeText(*cups_, response, "printer-name");
    *canonicalName = named.empty() ? queue : named;
  }
  cups_->deleteIpp(response);
  return {};
}

Status QueueConnection::serverDefault(std::string& queue) {
  ipp_t* request = cups_->newRequest(IPP_OP_CUPS_GET_DEFAULT);
  cups_->addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  ipp_t* response = exchange(request, "/");
  const ipp_status_t status = cups_->lastError();
  const Status none(ErrorNumber::deviceUnavailable, Operation::open, printerChannel, "No default print queue");
  if (response == nullptr || ippFailed(status)) {
    cups_->deleteIpp(response);
    if (!timedOut_ && status == IPP_STATUS_ERROR_NOT_FOUND) return none;
    return lastFailure(ErrorNumber::deviceUnavailable, "No default print queue");
  }
  queue = attributeText(*cups_, response, "printer-name");
  cups_->deleteIpp(response);
  if (queue.empty()) return none;
  return {};
}

Status QueueConnection::subscribeToJob(const std::string& queue, int id, int& subscription) {
  subscription = 0;
  ipp_t* request = cups_->newRequest(IPP_OP_CREATE_JOB_SUBSCRIPTIONS);
  cups_->addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(*cups_, queue).c_str());
  cups_->addInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-job-id", id);
  cups_->addString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
  cups_->addString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", nullptr, "job-state-changed");
  ipp_t* response = exchange(request, "/");
  if (response == nullptr && (timedOut_ || http_ == nullptr)) {
    return lastFailure(ErrorNumber::deviceUnavailable, "Queue " + queue);
  }
  // A server that keeps no events still prints; only the hold's interval
  // goes unsaid.
  if (ipp_attribute_t* a = cups_->findAttribute(response, "notify-subscription-id", IPP_TAG_INTEGER)) {
    subscription = cups_->getInteger(a, 0);
  }
  cups_->deleteIpp(response);
  return {};
}

Status QueueConnection::jobEvents(const std::string& queue, int subscription, int& nextEvent,
                                  std::vector<JobEvent>& events) {
  events.clear();
  ipp_t* request = cups_->newRequest(IPP_OP_GET_NOTIFICATIONS);
  cups_->addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(*cups_, queue).c_str());
  cups_->addInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", subscription);
  cups_->addInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", nextEvent);
  ipp_t* response = exchange(request, "/");
  if (response == nullptr || ippFailed(cups_->lastError())) {
    cups_->deleteIpp(response);
    return lastFailure(ErrorNumber::deviceUnavailable, "Queue " + queue);
  }
  // Each event is a group of its own; a nameless separator ends it.
  JobEvent event;
  bool inEvent = false;
  for (ipp_attribute_t* a = cups_->firstAttribute(response);; a = cups_->nextAttribute(response)) {
    const char* name = a != nullptr ? cups_->getName(a) : nullptr;
    if (name == nullptr || cups_->getGroupTag(a) != IPP_TAG_EVENT_NOTIFICATION) {
      if (inEvent) events.push_back(event);
      event = {};
      inEvent = false;
      if (a == nullptr) break;
      continue;
    }
    inEvent = true;
    if (std::strcmp(name, "notify-sequence-number") == 0) {
      nextEvent = std::max(nextEvent, cups_->getInteger(a, 0) + 1);
    } else if (std::strcmp(name, "notify-text") == 0) {
      const char* text = cups_->getString(a, 0, nullptr);
      event.text = text != nullptr ? text : "";
    } else if (std::strcmp(name, "job-state") == 0) {
      event.state = cups_->getInteger(a, 0);
    }
  }
  cups_->deleteIpp(response);
  return {};
}

}  // namespace folix
