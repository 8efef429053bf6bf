#include "os/interrupt_reset.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace folix {

namespace {

// Only plain data that a signal handler may touch.
volatile sig_atomic_t gPrinterFd = -1;

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kSignals.size()> gPrevious{};

long millisecondsSince(const timespec& start) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Every call here is async-signal-safe.
void sendReset(int fd) {
  // A write that blocks could hold the exit for as long as the printer
  // stalls; without blocking, the wait is the poll's, and it is bounded.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  std::size_t done = 0;
  const std::size_t size = sizeof interruptResetBytes - 1;
  while (done < size) {
    const ssize_t n = ::write(fd, interruptResetBytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    const long left = interruptResetWaitMs - millisecondsSince(start);
    if (left <= 0) return;
    pollfd watch{fd, POLLOUT, 0};
    if (::poll(&watch, 1, static_cast<int>(left)) < 0 && errno != EINTR) return;
    if ((watch.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
  }
}

void onSignal(int sig) {
  const int savedErrno = errno;
  const int fd = gPrinterFd;
  gPrinterFd = -1;  // once: a second signal goes straight on
  if (fd >= 0) {
    sendReset(fd);
  }
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] != sig) continue;
    // The handler that was there before (the terminal's restore, which ends
    // with the default action) or the default action itself: it runs as soon
    // as this returns, since the signal is blocked until then.
    ::sigaction(sig, &gPrevious[i], nullptr);
  }
  ::raise(sig);
  errno = savedErrno;
}

}  // namespace

void installInterruptReset() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], nullptr, &gPrevious[i]);
    if (gPrevious[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
  }
}

void armPrinterReset(int fd) { gPrinterFd = fd; }

void disarmPrinterReset() { gPrinterFd = -1; }

}  // namespace folix
