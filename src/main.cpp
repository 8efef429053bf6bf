#include <csignal>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "job/job_driver.h"
#include "platform/plain_display.h"
#include "platform/stream_keyboard.h"
#include "platform/terminal_display.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_mode.h"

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

  const bool screenIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  // Keys are edited raw only when the screen is a terminal too; with output
  // redirected the terminal's own line editing shows what is typed.
  const bool keysFromTerminal = screenIsTerminal && ::isatty(STDIN_FILENO) == 1;

  std::unique_ptr<Display> display;
  if (screenIsTerminal) {
    display = std::make_unique<TerminalDisplay>(STDOUT_FILENO, terminalRows(STDOUT_FILENO));
  } else {
    display = std::make_unique<PlainDisplay>(STDOUT_FILENO);
  }

  std::optional<TerminalMode> rawMode;
  std::unique_ptr<Keyboard> keyboard;
  if (keysFromTerminal) {
    rawMode.emplace(STDIN_FILENO, STDOUT_FILENO);
  }
  if (rawMode && rawMode->active()) {
    keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO);
  } else {
    keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO);
  }

  Console console(*display, *keyboard);
  PosixSystem system;
  ChannelTable channels(system, DeviceMap::systemPorts());
  SystemClock clock;
  Platform platform(console, channels, clock, commandTailFrom(argc, argv));
  return exitStatus(runJob(platform));
}
