#include "terminal/terminal_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>

namespace folix {

namespace {

// Signal handlers can reach only plain static data.
int gInputFd = -1;
int gOutputFd = -1;
termios gSaved{};
termios gRaw{};
volatile sig_atomic_t gRawWanted = 0;

// Two buffers, so that a signal that comes while one is being filled finds
// the other one whole.
constexpr std::size_t kEndingRoom = 64;
char gEnding[2][kEndingRoom];
volatile sig_atomic_t gEndingLength[2] = {0, 0};
volatile sig_atomic_t gEndingCurrent = 0;

constexpr std::array<int, 10> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                                SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGXCPU};
std::array<struct sigaction, kEndingSignals.size()> gPreviousEnding{};
struct sigaction gPreviousStop {};
struct sigaction gPreviousContinue {};

void putBack() {
  ::tcsetattr(gInputFd, TCSANOW, &gSaved);
  if (gOutputFd >= 0) {
    static const char kNormalColours[] = "\x1b[0m";
    [[maybe_unused]] const ssize_t ignored = ::write(gOutputFd, kNormalColours, sizeof kNormalColours - 1);
  }
}

void writeEnding() {
  if (gOutputFd < 0) return;
  const int current = gEndingCurrent;
  const auto length = static_cast<std::size_t>(gEndingLength[current]);
  if (length > 0) [[maybe_unused]]
    const ssize_t ignored = ::write(gOutputFd, gEnding[current], length);
}

void onEndingSignal(int sig) {
  // SA_RESETHAND has put the default action back; it runs once this returns.
  putBack();
  writeEnding();
  ::raise(sig);
}

void installStopHandler();

void onStop(int) {
  putBack();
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
  installStopHandler();
  if (gRawWanted) ::tcsetattr(gInputFd, TCSANOW, &gRaw);
}

void onContinue(int) {
  if (gRawWanted) ::tcsetattr(gInputFd, TCSANOW, &gRaw);
}

void installStopHandler() {
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace

void TerminalMode::setEndingBytes(std::string_view bytes) {
  const int next = 1 - gEndingCurrent;
  const std::size_t length = bytes.size() < kEndingRoom ? bytes.size() : kEndingRoom;
  for (std::size_t i = 0; i < length; ++i) gEnding[next][i] = bytes[i];
  gEndingLength[next] = static_cast<sig_atomic_t>(length);
  gEndingCurrent = next;
}

TerminalMode::TerminalMode(int inputFd, int outputFd) {
  if (::tcgetattr(inputFd, &gSaved) != 0) return;
  gInputFd = inputFd;
  gOutputFd = outputFd;
  gRaw = gSaved;
  gRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  gRaw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  gRaw.c_cc[VMIN] = 1;
  gRaw.c_cc[VTIME] = 0;

  struct sigaction ending {};
  ending.sa_handler = onEndingSignal;
  ending.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&ending.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &gPreviousEnding[i]);
    // A signal the caller ignores (nohup, a shell's background job) stays
    // ignored: it cannot end the run, so there is nothing to restore for it.
    if (gPreviousEnding[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &ending, nullptr);
  }
  ::sigaction(SIGTSTP, nullptr, &gPreviousStop);
  if (gPreviousStop.sa_handler != SIG_IGN) installStopHandler();
  struct sigaction continuing {};
  continuing.sa_handler = onContinue;
  sigemptyset(&continuing.sa_mask);
  ::sigaction(SIGCONT, &continuing, &gPreviousContinue);

  gRawWanted = 1;
  if (::tcsetattr(inputFd, TCSANOW, &gRaw) != 0) {
    gRawWanted = 0;
    return;
  }
  active_ = true;
}

TerminalMode::~TerminalMode() {
  if (gInputFd < 0) return;
  gRawWanted = 0;
  putBack();
  writeEnding();
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], &gPreviousEnding[i], nullptr);
  }
  ::sigaction(SIGTSTP, &gPreviousStop, nullptr);
  ::sigaction(SIGCONT, &gPreviousContinue, nullptr);
  gInputFd = -1;
}

}  // namespace folix
