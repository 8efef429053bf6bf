#include <fcntl.h>
#include <unistd.h>
#include <csignal>

#include "job/job_driver.h"
#include "os/interrupt_reset.h"
#include "os/paper_size.h"
#include "terminal/console_devices.h"

int main(int argc, char** argv) {
  using namespace folix;
  // A closed pipe or printer must show up as a failed write, not end the run.
  std::signal(SIGPIPE, SIG_IGN);
  // A standard descriptor that the caller closed would be handed to the
  // first file the job opens, and the screen output would then be written
  // into the user's text. Each open takes the lowest free one.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0) {
      [[maybe_unused]] const int reopened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    }
  }

  ConsoleDevices devices(STDIN_FILENO, STDOUT_FILENO);
  // After the terminal mode, whose restore then still runs once the printer
  // has had its reset.
  installInterruptReset();

  Console console(devices.display(), devices.keyboard());
  PosixSystem system;
  const QueueAccess queues = QueueAccess::fromEnvironment();
  ChannelTable channels(system, boundDevices(DeviceMap::systemPorts(), queues.bindings));
  SystemClock clock;
  Platform platform(console, channels, clock, argumentsFrom(argc, argv), systemPaper());
  platform.usePrintQueues(queues);
  const JobEnd end = runJob(platform);
  console.finish();
  return exitStatus(end);
}
