#include "pdf_words.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace folix::testing {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& folder, int timeoutSeconds) {
  ProgramRun run;
  char outName[] = "/tmp/folix-run-out-XXXXXX";
  char errName[] = "/tmp/folix-run-err-XXXXXX";
  const int out = ::mkstemp(outName);
  const int err = ::mkstemp(errName);
  if (out < 0 || err < 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    std::vector<std::string> copies(argv);
    std::vector<char*> args;
    for (std::string& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (child > 0) {
    const timespec pause{0, 10'000'000};
    for (int waited = 0;; ++waited) {
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child) break;
      if (waited > timeoutSeconds * 100) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        status = -1;
        break;
      }
      ::nanosleep(&pause, nullptr);
    }
    if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  }
  ::close(out);
  ::close(err);
  run.out = slurp(outName);
  run.err = slurp(errName);
  ::unlink(outName);
  ::unlink(errName);
  return run;
}

}  // namespace folix::testing
