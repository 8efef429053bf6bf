#include "run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace folix::testing {

BinaryRun runFolix(const std::vector<std::string>& args, const std::string& input, const std::string& folder,
                   int timeoutSeconds) {
  BinaryRun run;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    std::string binary = FOLIX_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::signal(SIGPIPE, SIG_IGN);

  // Feed the input while reading the output, so neither pipe can fill up.
  std::size_t fed = 0;
  if (input.empty()) ::close(in[1]), in[1] = -1;
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  bool outputOpen = true;
  while (outputOpen) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= timeoutSeconds) {
      run.timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    pollfd watch[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    const int ready = ::poll(watch, in[1] >= 0 ? 2 : 1, 200);
    if (ready < 0 && errno != EINTR) break;
    if (in[1] >= 0 && (watch[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in[1], input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n < 0 || fed == input.size()) ::close(in[1]), in[1] = -1;
    }
    if ((watch[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char chunk[65536];
      const ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n > 0) {
        run.output.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        outputOpen = false;
      }
    }
  }
  if (in[1] >= 0) ::close(in[1]);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && !run.timedOut) run.exitCode = WEXITSTATUS(status);
  return run;
}

}  // namespace folix::testing
