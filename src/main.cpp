// folix: prints a plain text file as a booklet.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "job/job_driver.h"
#include "options/command_line.h"
#include "os/signals.h"
#include "os/system_paper.h"
#include "printer/pdf_plugin.h"
#include "terminal/console_devices.h"

int main(int argc, char** argv) {
  using namespace folix;
  // A closed pipe or printer must show up as a failed write, not end the run.
  std::signal(SIGPIPE, SIG_IGN);
  PosixSystem system;
  // A standard descriptor that the caller closed would be handed to the
  // first file the job opens, and the screen output would then be written
  // into the user's text. Each open takes the lowest free one.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0) {
      static_cast<void>(system.openFile("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0));
    }
  }
  signals::install();

  ConsoleDevices devices(STDIN_FILENO, STDOUT_FILENO);
  Console console(devices.display(), devices.keyboard());
  SystemClock clock;
  const QueueAccess queues = QueueAccess::fromEnvironment();
  Machine machine{console,
                  system,
                  clock,
                  argumentsFrom(argc, argv),
                  choosePaper(libpaperName(), localePaper()),
                  boundDevices(DeviceMap::systemPorts(system), queues.bindings),
                  queues,
                  pdfPluginFolders(system)};
  const JobEnd end = runJob(machine);
  console.finish();
  return exitStatus(end);
}
