#include "run_binary.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace folix::testing {

namespace {

// The binary finds its paper through libpaper; every run here gets letter
// unless its test asks for another paper around the run.
const bool letterPaperByDefault = [] { return ::setenv("PAPERSIZE", "letter", 1) == 0; }();
// Nor does the configuration file of the user who runs the tests reach a
// run: a test that wants one names it with FOLIX_CONFIG.
const bool noUserConfiguration = [] {
  return ::setenv("XDG_CONFIG_HOME", "/nonexistent-folix-test-config", 1) == 0 && ::unsetenv("FOLIX_CONFIG") == 0;
}();

}  // namespace

namespace {

double secondsNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Spawned {
  pid_t pid = -1;
  int input = -1;   // the write end of its stdin
  int output = -1;  // the read end of its stdout and stderr
};

// Starts folix in folder; with unprivileged set, a root parent's child
// gives up root before the program starts.
Spawned spawnFolix(const std::vector<std::string>& args, const std::string& folder, bool unprivileged) {
  Spawned spawned;
  std::string binary = FOLIX_BINARY;
  // Opened while still privileged: nobody may run the binary but not be
  // let through the folders above it.
  const int program = unprivileged ? ::open(binary.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (unprivileged && program < 0) return spawned;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    if (program >= 0) ::close(program);
    return spawned;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // The endings under test must not be ignored because the test runner
    // ignores them.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    // No run reaches the terminal of whoever runs the tests (/dev/tty).
    ::setsid();
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedGid) != 0 || ::setuid(kUnprivilegedUid) != 0)) {
      ::_exit(126);
    }
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    argv.push_back(binary.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (program >= 0) {
      ::fexecve(program, argv.data(), environ);
    } else {
      ::execv(binary.c_str(), argv.data());
    }
    ::_exit(127);
  }
  if (program >= 0) ::close(program);
  ::close(in[0]);
  ::close(out[1]);
  // Answers written to a folix that has ended must fail, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  if (child < 0) {
    ::close(in[1]), ::close(out[0]);
    return spawned;
  }
  spawned.pid = child;
  spawned.input = in[1];
  spawned.output = out[0];
  return spawned;
}

BinaryRun feedAndCollect(Spawned spawned, const std::string& input, int timeoutSeconds) {
  BinaryRun run;
  if (spawned.pid < 0) return run;
  int in = spawned.input;
  const int out = spawned.output;
  const pid_t child = spawned.pid;

  // Feed the input while reading the output, so neither pipe can fill up.
  std::size_t fed = 0;
  if (input.empty()) ::close(in), in = -1;
  const double start = secondsNow();
  bool outputOpen = true;
  while (outputOpen) {
    if (secondsNow() - start >= timeoutSeconds) {
      run.timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    pollfd watch[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
    const int ready = ::poll(watch, in >= 0 ? 2 : 1, 200);
    if (ready < 0 && errno != EINTR) break;
    if (in >= 0 && (watch[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in, input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n < 0 || fed == input.size()) ::close(in), in = -1;
    }
    if ((watch[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char chunk[65536];
      const ssize_t n = ::read(out, chunk, sizeof chunk);
      if (n > 0) {
        run.output.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        outputOpen = false;
      }
    }
  }
  if (in >= 0) ::close(in);
  ::close(out);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && !run.timedOut) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !run.timedOut) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace

BinaryRun runFolix(const std::vector<std::string>& args, const std::string& input, const std::string& folder,
                   int timeoutSeconds) {
  return feedAndCollect(spawnFolix(args, folder, false), input, timeoutSeconds);
}

BinaryRun runFolixUnprivileged(const std::vector<std::string>& args, const std::string& input,
                               const std::string& folder, int timeoutSeconds) {
  return feedAndCollect(spawnFolix(args, folder, true), input, timeoutSeconds);
}

std::string unprivilegedRunObstacle(const std::string& folder) {
  if (::geteuid() != 0) return {};
  struct stat info {};
  if (::stat(FOLIX_BINARY, &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
    return "nobody may not run " FOLIX_BINARY;
  }
  for (std::string path = folder; !path.empty();) {
    if (::stat(path.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return "nobody cannot enter " + path;
    const std::size_t slash = path.rfind('/');
    path.resize(slash == std::string::npos ? 0 : slash);
  }
  return {};
}

FolixProcess::FolixProcess(const std::vector<std::string>& args, const std::string& folder) {
  const Spawned spawned = spawnFolix(args, folder, false);
  pid_ = spawned.pid;
  input_ = spawned.input;
  stdout_ = spawned.output;
}

FolixProcess::~FolixProcess() {
  closeInput();
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (stdout_ >= 0) ::close(stdout_);
}

void FolixProcess::type(std::string_view bytes) {
  while (input_ >= 0 && !bytes.empty()) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void FolixProcess::sendSignal(int sig) {
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

void FolixProcess::closeInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

bool FolixProcess::collect(int waitMs) {
  if (stdout_ < 0) return false;
  pollfd watch{stdout_, POLLIN, 0};
  const int ready = ::poll(&watch, 1, waitMs);
  if (ready <= 0) return true;
  char chunk[65536];
  const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
  if (n > 0) {
    output_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  ::close(stdout_);
  stdout_ = -1;
  return false;
}

bool FolixProcess::waitForOutputEnding(std::string_view tail, int timeoutSeconds) {
  const double start = secondsNow();
  while (!output_.ends_with(tail)) {
    if (secondsNow() - start >= timeoutSeconds || !collect(50)) return output_.ends_with(tail);
  }
  return true;
}

bool FolixProcess::running() {
  while (stdout_ >= 0) {
    pollfd watch{stdout_, POLLIN, 0};
    if (::poll(&watch, 1, 0) <= 0 || !collect(0)) break;
  }
  if (pid_ > 0 && !exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return pid_ > 0 && !exited_;
}

BinaryRun FolixProcess::finish(int timeoutSeconds) {
  BinaryRun run;
  closeInput();
  const double start = secondsNow();
  while (stdout_ >= 0 && secondsNow() - start < timeoutSeconds) collect(50);
  while (running() && secondsNow() - start < timeoutSeconds) ::poll(nullptr, 0, 10);
  if (pid_ > 0 && !exited_) {
    run.timedOut = true;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    exited_ = true;
  }
  run.output = output_;
  if (exited_ && !run.timedOut && WIFEXITED(status_)) run.exitCode = WEXITSTATUS(status_);
  if (exited_ && !run.timedOut && WIFSIGNALED(status_)) run.signal = WTERMSIG(status_);
  return run;
}

}  // namespace folix::testing
