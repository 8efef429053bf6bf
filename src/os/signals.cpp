#include "os/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace folix::signals {

namespace {

constexpr std::array<int, 3> kEnding = {SIGINT, SIGTERM, SIGHUP};
constexpr std::array<int, 7> kCrash = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGXCPU};

constexpr std::size_t kResetRoom = 16;
volatile sig_atomic_t gPrinterFd = -1;
char gResetBytes[kResetRoom];
volatile sig_atomic_t gResetLength = 0;

volatile sig_atomic_t gHeld = 0;
volatile sig_atomic_t gPending = 0;
volatile sig_atomic_t gNoted = 0;

void (*volatile gRestore)() = nullptr;
void (*volatile gResume)() = nullptr;

bool gInstalled = false;

long millisecondsSince(const timespec& start) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

void sendReset(int fd) {
  // A write that blocks could hold the exit for as long as the printer
  // stalls; without blocking, the wait is the poll's, and it is bounded.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const auto size = static_cast<std::size_t>(gResetLength);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, gResetBytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    const long left = printerResetWaitMs - millisecondsSince(start);
    if (left <= 0) return;
    pollfd watch{fd, POLLOUT, 0};
    if (::poll(&watch, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
    if ((watch.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
  }
}

void restoreTerminal() {
  if (void (*restore)() = gRestore) restore();
}

// The signal's own action, now that the program's part is done: the
// default one, which the signal gets once this handler returns.
void takeDefaultAction(int sig) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(sig, &defaults, nullptr);
  ::raise(sig);
}

void onEnding(int sig) {
  const int savedErrno = errno;
  if (gHeld) {
    if (gPending == 0) gPending = sig;
    gNoted = gNoted + 1;
    errno = savedErrno;
    return;
  }
  const int fd = gPrinterFd;
  gPrinterFd = -1;  // once: a second signal goes straight on
  if (fd >= 0) sendReset(fd);
  restoreTerminal();
  takeDefaultAction(sig);
  errno = savedErrno;
}

void onCrash(int sig) {
  restoreTerminal();
  takeDefaultAction(sig);
}

void installStop();

void onStop(int) {
  const int savedErrno = errno;
  restoreTerminal();
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(SIGTSTP, &defaults, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Running again.
  installStop();
  if (void (*resume)() = gResume) resume();
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  if (void (*resume)() = gResume) resume();
  errno = savedErrno;
}

bool ignored(int sig) {
  struct sigaction current {};
  ::sigaction(sig, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void handle(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (int ending : kEnding) sigaddset(&action.sa_mask, ending);
  ::sigaction(sig, &action, nullptr);
}

void installStop() { handle(SIGTSTP, onStop); }

}  // namespace

void install() {
  if (gInstalled) return;
  gInstalled = true;
  for (int sig : kEnding) {
    if (!ignored(sig)) handle(sig, onEnding);
  }
  for (int sig : kCrash) {
    if (!ignored(sig)) handle(sig, onCrash, static_cast<int>(SA_RESETHAND));
  }
  if (!ignored(SIGTSTP)) installStop();
  handle(SIGCONT, onContinue);
}

void armPrinterReset(int fd, std::string_view bytes) {
  gPrinterFd = -1;
  const std::size_t length = bytes.size() < kResetRoom ? bytes.size() : kResetRoom;
  for (std::size_t i = 0; i < length; ++i) gResetBytes[i] = bytes[i];
  gResetLength = static_cast<sig_atomic_t>(length);
  if (length > 0) gPrinterFd = fd;
}

void disarmPrinterReset() { gPrinterFd = -1; }

void holdEndingSignals() {
  // A job that a signal could leave behind is worth the handlers even
  // where the run did not install them.
  install();
  gPending = 0;
  gHeld = 1;
}

int pendingEndingSignal() { return gHeld ? static_cast<int>(gPending) : 0; }

int notedEndingSignals() { return static_cast<int>(gNoted); }

void releaseEndingSignals() {
  const int sig = gPending;
  gPending = 0;
  gHeld = 0;
  if (sig != 0) ::raise(sig);
}

void setTerminalHooks(void (*restore)(), void (*resume)()) {
  gRestore = restore;
  gResume = resume;
}

}  // namespace folix::signals
