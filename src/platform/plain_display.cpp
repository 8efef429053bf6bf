#include "platform/plain_display.h"

#include <cerrno>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/fd_writer.h"

namespace folix {

int writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

PlainDisplay::~PlainDisplay() {
  settleCarriageReturn();
  // Nothing is left to report a failure to at the end of the run.
  static_cast<void>(flush());
}

void PlainDisplay::settleCarriageReturn() {
  if (carriageReturnPending_) pending_.push_back('\r');
  carriageReturnPending_ = false;
}

void PlainDisplay::glyph(const Cell& cell) {
  settleCarriageReturn();
  if (!cell.utf8.empty()) {
    pending_ += cell.utf8;
  } else if (cell.ch >= 0x20 && cell.ch < 0x7F) {
    pending_.push_back(static_cast<char>(cell.ch));
  } else {
    pending_ += cp437Glyph(cell.ch);
  }
}

// CR LF becomes LF; a CR that no LF follows is kept.
void PlainDisplay::carriageReturn() {
  settleCarriageReturn();
  carriageReturnPending_ = true;
}

void PlainDisplay::lineFeed() {
  carriageReturnPending_ = false;
  pending_.push_back('\n');
}

Status PlainDisplay::flush() {
  if (pending_.empty()) return {};
  const int failure = writeAll(fd_, pending_);
  pending_.clear();
  return Status(errorNumberForErrno(failure, false), Operation::console);
}

}  // namespace folix
