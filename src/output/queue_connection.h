// One connection to a CUPS server with a time limit on the connect and on
// every wait for the server, so that a frozen or unreachable server ends any
// call within a few seconds. Never the libcups default connection, which has
// no limits.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "os/status.h"
#include "output/cups_library.h"
#include "output/queue_state.h"

namespace folix {

// Where the CUPS server is and how long any one wait for it may take.
struct QueueServer {
  // A socket path or a host name.
  std::string host;
  int port = 631;
  // For the connect and for each wait on a request or a write.
  std::chrono::milliseconds timeout{4000};
  // How long a cancel the server did not confirm is tried again.
  std::chrono::milliseconds cancelRetry{30000};

  // Set by fromEnvironment: host and port are asked of libcups when the
  // first connect needs them, so that a job that reaches no queue never
  // loads the library.
  bool named = true;

  // The server that libcups names (CUPS_SERVER, client.conf, the local
  // scheduler).
  static QueueServer fromEnvironment();
};

class QueueConnection {
 public:
  QueueConnection() = default;
  ~QueueConnection();
  QueueConnection(const QueueConnection&) = delete;
  QueueConnection& operator=(const QueueConnection&) = delete;

  // Connects within timeLimit; each later wait gets the same limit. On
  // failure the status says why: 68 no server (or no libcups), 24 no answer.
  Status connect(const QueueServer& to, std::chrono::milliseconds timeLimit);

  // Starts the time limit of the next call.
  void arm();
  // A wait ends early on an ending signal held meanwhile; with
  // onlyNewSignals, only on one that came after arm (a cancel sent because
  // of a signal waits for its answer all the same).
  void setOnlyNewSignals(bool onlyNewSignals) { onlyNewSignals_ = onlyNewSignals; }
  // After a cut upload the connection is dropped; the next call opens a
  // new one. False when that connect fails.
  bool usable();
  // Drops the connection (what was half sent leaves it unusable).
  void drop();

  // Sends request (consumed) to resource; null on failure.
  ipp_t* exchange(ipp_t* request, const char* resource);
  // The queue's printer state; canonicalName (if given) gets the queue's
  // name as the server spells it. 68 for no such queue.
  Status queueState(const std::string& queue, QueueState& state, std::string* canonicalName);
  // The server's default queue; 68 when it has none.
  Status serverDefault(std::string& queue);
  // Asks the server to keep the state changes of job id of queue for
  // jobEvents; the subscription's id, 0 when it refused. 24 for a timeout.
  Status subscribeToJob(const std::string& queue, int id, int& subscription);
  // The changes kept for subscription from event nextEvent on, which moves
  // past them; each as the job's state and the server's text.
  struct JobEvent {
    int state = 0;
    std::string text;
  };
  Status jobEvents(const std::string& queue, int subscription, int& nextEvent, std::vector<JobEvent>& events);

  // The failure of the last call, made during operation: 24 for a
  // timeout, else number with what and the server's words.
  Status lastFailure(ErrorNumber number, const std::string& what, Operation operation = Operation::open) const;

  const CupsLibrary& cups() const { return *cups_; }
  http_t* http() const { return http_; }
  const QueueServer& server() const { return server_; }
  bool timedOut() const { return timedOut_; }
  // An ending signal came while the program held it during a call.
  bool interrupted() const { return interrupted_; }

 private:
  static int onWait(http_t*, void* data);
  std::string serverName() const;

  const CupsLibrary* cups_ = nullptr;
  QueueServer server_;
  http_t* http_ = nullptr;
  std::chrono::steady_clock::time_point deadline_{};
  std::chrono::milliseconds limit_{};
  bool timedOut_ = false;
  bool interrupted_ = false;
  bool onlyNewSignals_ = false;
  int signalsAtArm_ = 0;
};

// The ipp: URI of a queue on the server.
std::string printerUri(const CupsLibrary& cups, const std::string& queue);

// True for an IPP status that is an error.
inline bool ippFailed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

// The string value of an attribute of response, or empty.
std::string attributeText(const CupsLibrary& cups, ipp_t* response, const char* name);

}  // namespace folix
