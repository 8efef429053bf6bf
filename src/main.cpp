// folix: prints a plain text file as a booklet.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>

#include "job/job_driver.h"
#include "job/text_source.h"
#include "options/command_line.h"
#include "options/config_file.h"
#include "os/home_folder.h"
#include "os/signals.h"
#include "os/system_paper.h"
#include "printer/pdf_plugin.h"
#include "terminal/console_devices.h"
#include "terminal/locale_charset.h"
#include "terminal/no_terminal_keyboard.h"
#include "terminal/prompt_mirror.h"

namespace {

// The keys come from standard input, unless it holds the text: then from
// the terminal, and -1 when there is none.
int keysDescriptor(folix::System& system, const std::vector<folix::TextValue>& arguments) {
  using namespace folix;
  const CommandLine line = readCommandLine(arguments, machinePathTest(system));
  if (!line.refusal.empty() || textSourceOf(system, line.inputName, STDIN_FILENO) != TextSource::standardInput) {
    return STDIN_FILENO;
  }
  const SystemResult terminal = system.openFile("/dev/tty", O_RDWR | O_NOCTTY, 0);
  return terminal.failed() ? -1 : static_cast<int>(terminal.value);
}

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != 0 ? folder : "/tmp";
}

}  // namespace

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

  const std::vector<TextValue> arguments = argumentsFrom(argc, argv);
  const int keys = keysDescriptor(system, arguments);
  ConsoleDevices devices(keys, STDOUT_FILENO);
  NoTerminalKeyboard noTerminal(STDERR_FILENO);
  // A transcript that goes to a file or a pipe is no place for a question
  // typed at the terminal: the prompts show on standard error as well.
  std::optional<PromptMirror> mirror;
  if (keys >= 0 && ::isatty(STDOUT_FILENO) == 0 && ::isatty(keys) == 1 && ::isatty(STDERR_FILENO) == 1) {
    mirror.emplace(devices.display(), devices.keyboard(), STDERR_FILENO,
                   localeUsesUtf8() ? Charset::utf8 : Charset::ascii);
  }
  Display& display = mirror ? mirror->display() : devices.display();
  Keyboard& keyboard = keys < 0 ? noTerminal : mirror ? mirror->keyboard() : devices.keyboard();
  Console console(display, keyboard);
  SystemClock clock;
  const QueueAccess queues = QueueAccess::fromEnvironment();
  Machine machine{console,
                  system,
                  clock,
                  arguments,
                  choosePaper(libpaperName(), localePaper()),
                  boundDevices(DeviceMap::systemPorts(system), queues.bindings),
                  queues,
                  configPlace(std::getenv("FOLIX_CONFIG"), std::getenv("XDG_CONFIG_HOME"), homeFolder()),
                  STDIN_FILENO,
                  ::isatty(STDIN_FILENO) == 1,
                  temporaryFolder(),
                  pdfPluginFolders(system)};
  const JobEnd end = runJob(machine);
  console.finish();
  return exitStatus(end);
}
