#include "support/private_terminfo.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace folix::testing {

std::string compileKeysEntry(const std::string& folder) {
  const std::string source = folder + "/folix-keys.src";
  std::ofstream(source) << kKeysTerminal
                        << "|a terminal whose cursor keys send sequences of their own,\n"
                           "\tcolors#8, cup=\\E[%i%p1%d;%p2%dH, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, sgr0=\\E[m,\n"
                           "\tkcuu1=\\E#u, kcud1=\\E#d, kcub1=\\E#l, kcuf1=\\E#r, khome=\\E#h, kend=\\E#e,\n"
                           "\tkdch1=\\E#x,\n";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
    }
    ::execlp("tic", "tic", "-o", folder.c_str(), source.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return "tic (ncurses-bin) is not installed";
  if (WEXITSTATUS(status) != 0) return "tic refused the entry";
  return "";
}

}  // namespace folix::testing
