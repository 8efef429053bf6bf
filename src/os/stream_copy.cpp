#include "os/stream_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "os/error_number.h"

namespace folix {

namespace {

constexpr std::size_t copyBuffer = 64 * 1024;

Status copyFailure(int err, const std::string& folder) {
  return Status(errorNumberForErrno(err, false), Operation::write, inputChannel,
                "The copy of the text in " + folder + " could not be written");
}

// A file only this run knows of: made, then removed at once.
SystemResult makeNamelessFile(System& system, const std::string& folder) {
  std::random_device random;
  SystemResult opened;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = folder + "/folix-" + std::to_string(random()) + ".txt";
    opened = system.openFile(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (opened.error == EEXIST || opened.error == EINTR) continue;
    if (!opened.failed()) static_cast<void>(system.removeFile(path));
    return opened;
  }
  return opened;
}

}  // namespace

// Waits until fd has bytes or its end to give: the first wait at most
// firstWaitMs when that is 0 or more, every other as long as it takes.
// False when the first wait ran out.
bool awaitInput(int fd, int firstWaitMs, bool first) {
  pollfd watch{fd, POLLIN, 0};
  const int timeout = first ? firstWaitMs : -1;
  for (;;) {
    const int ready = ::poll(&watch, 1, timeout);
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // the read that follows says what is wrong
  }
}

namespace {

SystemResult makeCopyFile(System& system, const std::string& folder) {
  SystemResult made = system.openFile(folder, O_TMPFILE | O_RDWR, 0600);
  // Some file systems have no O_TMPFILE; older kernels take it for a plain
  // open of the folder.
  if (made.error == EOPNOTSUPP || made.error == EISDIR || made.error == EINVAL) made = makeNamelessFile(system, folder);
  return made;
}

}  // namespace

Status copyTextToFile(System& system, std::string_view text, const std::string& folder, int& copy) {
  copy = -1;
  const SystemResult made = makeCopyFile(system, folder);
  if (made.failed()) return copyFailure(made.error, folder);
  const int file = static_cast<int>(made.value);
  std::size_t done = 0;
  while (done < text.size()) {
    const SystemResult written = system.write(file, text.data() + done, text.size() - done);
    if (written.error == EINTR) continue;
    if (written.failed() || written.value == 0) {
      static_cast<void>(system.close(file));
      return copyFailure(written.failed() ? written.error : ENOSPC, folder);
    }
    done += static_cast<std::size_t>(written.value);
  }
  copy = file;
  return {};
}

Status copyStreamToFile(System& system, int fd, const std::string& folder, int& copy, int firstByteWaitMs) {
  copy = -1;
  const SystemResult made = makeCopyFile(system, folder);
  if (made.failed()) return copyFailure(made.error, folder);
  const int file = static_cast<int>(made.value);
  std::vector<char> buffer(copyBuffer);
  // A FIFO opened without waiting reads as ended until a writer comes: the
  // first byte or end is waited for, the rest come as the writer sends them.
  bool first = firstByteWaitMs >= 0;
  for (;;) {
    if (firstByteWaitMs >= 0 && !awaitInput(fd, firstByteWaitMs, first)) {
      static_cast<void>(system.close(file));
      return Status(ErrorNumber::deviceTimedOut, Operation::read, inputChannel);
    }
    first = false;
    const SystemResult read = system.readNext(fd, buffer.data(), buffer.size());
    if (read.error == EINTR || read.error == EAGAIN) continue;
    if (read.failed()) {
      static_cast<void>(system.close(file));
      return Status(errorNumberForErrno(read.error, false), Operation::read, inputChannel);
    }
    if (read.value == 0) break;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(read.value)) {
      const SystemResult written =
          system.write(file, buffer.data() + done, static_cast<std::size_t>(read.value) - done);
      if (written.error == EINTR) continue;
      if (written.failed() || written.value == 0) {
        static_cast<void>(system.close(file));
        return copyFailure(written.failed() ? written.error : ENOSPC, folder);
      }
      done += static_cast<std::size_t>(written.value);
    }
  }
  copy = file;
  return {};
}

}  // namespace folix
