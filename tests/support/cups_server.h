// A private CUPS scheduler for tests: its own folder, configuration and
// Unix socket, and a capture backend that keeps the bytes of each job in a
// file of its own. Nothing here talks to the machine's scheduler or to a
// printer: every tool is pointed at the private socket.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_environment.h"

namespace folix::testing {

// What the capture backend does with the next job of a queue.
enum class BackendMode {
  capture,     // keeps the bytes, ends well: the job completes
  outOfPaper,  // reports media-empty and stops the printer
  fail,        // fails: the job is aborted
  wait,        // reads the job, then waits until released (or canceled)
  stop,        // exits 4: the printer stops (reason paused), the job waits
  cancel,      // exits 5: the server cancels the job
  offline,     // reports the printer offline until released, then prints
  connecting,  // reports connecting-to-device until released, then prints
  paperOut,    // reports media-empty while printing until released, then prints
};

// Where cups-filters keeps the PPD of its "Generic PDF Printer" (device ID
// CMD:PJL,PDF), a printer that takes PDF and prints on both sides.
inline constexpr const char* kGenericPdfPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

class CupsServer {
 public:
  // Why no private server can run here (cupsd or a tool missing), or the
  // empty text when one can.
  static std::string obstacle();
  // The same for a server with the filters of cups-filters and its PDF
  // printer (withFilters).
  static std::string filterObstacle();

  // Starts the scheduler and waits until its socket answers; started()
  // tells whether it did, failure() why not. withFilters gives it the
  // machine's filters (cups-filters), so that a queue with a driver takes
  // the formats they convert; without, a queue takes only its printer's
  // own.
  explicit CupsServer(bool withFilters = false);
  // Stops the scheduler (thawing it first) and removes the folder.
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& failure() const { return failure_; }
  const std::string& socket() const { return socket_; }
  const std::string& folder() const { return folder_; }

  // Environment for a program that should use this server and only this
  // one: CUPS_SERVER, its own HOME and CUPS_SERVERROOT, no LPDEST or
  // PRINTER. extra entries are added or replace.
  std::vector<std::string> clientEnvironment(const std::map<std::string, std::string>& extra = {}) const;

  // Points this process, and the programs it starts, at this server alone:
  // the same variables as clientEnvironment, for as long as env lives.
  void pointHere(ScopedEnvironment& env) const;

  // A raw queue on the capture backend. deviceId, when given, becomes the
  // printer's IEEE 1284 device ID (through a small PPD). False with the
  // tool's output in failure() when lpadmin refuses.
  bool addQueue(const std::string& name, const std::string& deviceId = {});
  // A queue on the capture backend made from the PPD at ppdPath (needs
  // withFilters to take more than the PPD's own format).
  bool addQueueWithPpd(const std::string& name, const std::string& ppdPath);
  bool setDefault(const std::string& name);
  bool reject(const std::string& name, const std::string& reason);
  bool disable(const std::string& name, const std::string& reason);
  // Cancels job id as another user of the server would (`cancel`).
  bool cancel(int id);
  void setMode(const std::string& name, BackendMode mode);
  // What the server does with a job whose backend failed (exit 1):
  // "abort-job" (as addQueue sets), "retry-job" (held, tried again later),
  // "stop-printer".
  bool setErrorPolicy(const std::string& name, const std::string& policy);
  // Holds job id until released, as an operator would (`lp -i ID -H hold`).
  bool hold(int id);
  // A job of another user of the server: bytes sent to queue with `lp`.
  bool submit(const std::string& name, const std::string& bytes);
  // Lets a backend in wait mode end its job well.
  void release(const std::string& name);

  // The bytes the backend received for job id of queue, waiting up to
  // timeout for the backend to finish; empty when none arrived.
  std::string jobBytes(const std::string& name, int id,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // How many jobs' bytes reached the backend of queue.
  int capturedJobs(const std::string& name) const;
  // The job's state as the server tells it (3 to 9), 0 when it cannot.
  int jobState(int id) const;
  // The first value of each of the job's attributes named (as text: a
  // keyword, a format, a number), as the server recorded them; a name it
  // did not record is left out.
  std::map<std::string, std::string> jobAttributes(int id, const std::vector<std::string>& names) const;
  // The server's page log: a line per page the filters printed, with the
  // job's media and sides at its end.
  std::string pageLog() const;
  // The document of job id as the program sent it, before any filter (the
  // server keeps it); empty when there is none.
  std::string jobDocument(int id) const;
  // Waits until job id has state or timeout passes; true on the state.
  bool waitForJobState(int id, int state, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Whether the backend of queue has begun job id (wait mode).
  bool backendStarted(const std::string& name, int id,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // SIGSTOP and SIGCONT: a server that takes connections and never answers.
  void freeze();
  void thaw();
  // Ends the scheduler: nothing answers on its socket any more.
  void stop();

 private:
  bool runTool(const std::vector<std::string>& argv);
  void giveFilters();
  std::string queueFolder(const std::string& name) const { return folder_ + "/jobs/" + name; }

  std::string folder_;
  std::string socket_;
  std::string failure_;
  pid_t pid_ = -1;
  bool frozen_ = false;
};

// A test with a scheduler of its own and one raw queue, "booklet"; the
// process environment, and so every binary the test starts, points at that
// scheduler alone. Skipped where no private scheduler can run. A fixture
// that adds to SetUp calls this one first and returns when IsSkipped() or
// HasFatalFailure().
class PrivateSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override;

  std::optional<CupsServer> server;
  ScopedEnvironment env;
};

}  // namespace folix::testing
