// Runs the folix binary as a user would with redirected input and output.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace folix::testing {

struct BinaryRun {
  std::string output;  // everything written to standard output
  int exitCode = -1;   // -1 when it did not exit normally
  int signal = 0;      // the signal that ended it, 0 when none did
  bool timedOut = false;
};

// Runs folix with args in folder, stdin fed with input and then closed (or
// /dev/null), stdout and stderr captured. Killed after timeoutSeconds, so a
// hang fails the test instead of stopping the suite.
BinaryRun runFolix(const std::vector<std::string>& args, const std::string& input, const std::string& folder,
                   int timeoutSeconds = 30);

// The user and group of "nobody", whom root becomes to meet the file
// permissions that an ordinary user meets.
constexpr uid_t kUnprivilegedUid = 65534;
constexpr gid_t kUnprivilegedGid = 65534;

// As runFolix, but never with root's privileges: run by root, folix runs as
// nobody without supplementary groups; run by anyone else, as that user.
BinaryRun runFolixUnprivileged(const std::vector<std::string>& args, const std::string& input,
                               const std::string& folder, int timeoutSeconds = 30);

// Why runFolixUnprivileged cannot work in folder (nobody cannot get there,
// or cannot run the binary), or the empty text when it can.
std::string unprivilegedRunObstacle(const std::string& folder);

// A folix run that the test can act on while it goes: answer its prompts
// one at a time, watch its output as it comes, and do something to the
// files while folix waits (for instance on the open of a FIFO).
class FolixProcess {
 public:
  FolixProcess(const std::vector<std::string>& args, const std::string& folder);
  // A process still running is killed, so a failed test leaves none behind.
  ~FolixProcess();
  FolixProcess(const FolixProcess&) = delete;
  FolixProcess& operator=(const FolixProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // For the signals a test sends it.
  pid_t pid() const { return pid_; }
  // Writes bytes to its standard input; meant for prompt answers, which
  // fit in the pipe.
  void type(std::string_view bytes);
  void closeInput();
  // Sends it sig.
  void sendSignal(int sig);
  // Collects its output until the output ends in tail; false when
  // timeoutSeconds pass first or the process ends without it.
  bool waitForOutputEnding(std::string_view tail, int timeoutSeconds);
  // Collects what output is ready; false once the process has exited.
  bool running();
  // Closes its input, collects its output to the end and waits for the
  // exit; killed when that takes longer than timeoutSeconds.
  BinaryRun finish(int timeoutSeconds);
  const std::string& output() const { return output_; }

 private:
  // Reads what stdout holds, waiting at most waitMs for it; false at its end.
  bool collect(int waitMs);

  pid_t pid_ = -1;
  int input_ = -1;
  int stdout_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string output_;
};

}  // namespace folix::testing
