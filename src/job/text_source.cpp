#include "job/text_source.h"

#include <fcntl.h>

#include <cerrno>

#include "os/error_number.h"
#include "os/name_resolution.h"
#include "os/stream_copy.h"

namespace folix {

namespace {
constexpr int writerWaitMs = 10000;
}  // namespace

TextSource textSourceOf(System& system, const TextValue& name, int standardInput) {
  if (name == "-") return TextSource::standardInput;
  if (name.empty() || holdsNul(name)) return TextSource::file;
  FileInfo named;
  if (system.statPath(name, named).failed()) return TextSource::file;
  FileInfo input;
  if (!system.statOpen(standardInput, input).failed() && input.device == named.device && input.inode == named.inode) {
    return TextSource::standardInput;
  }
  if (named.fifo) return TextSource::stream;
  return TextSource::file;
}

TextValue shownNameOf(const TextValue& inputName, TextSource source, const TextValue& title) {
  if (!title.empty()) return title;
  if (source == TextSource::standardInput) return "(standard input)";
  return inputName;
}

Status openStreamCopy(Machine& machine, TextSource source, const TextValue& name, InputFile& input) {
  System& system = machine.system;
  int stream = machine.standardInput;
  int firstByteWaitMs = -1;
  if (source == TextSource::stream) {
    // A FIFO that no program writes to would hold the open for ever.
    SystemResult opened;
    do {
      opened = system.openFile(name, O_RDONLY | O_NONBLOCK, 0);
    } while (opened.error == EINTR);
    if (opened.failed()) return Status(errorNumberForErrno(opened.error, false), Operation::open, inputChannel);
    stream = static_cast<int>(opened.value);
    firstByteWaitMs = writerWaitMs;
  }
  int copy = -1;
  Status copied = copyStreamToFile(system, stream, machine.temporaryFolder, copy, firstByteWaitMs);
  if (copied.number() == ErrorNumber::deviceTimedOut) {
    copied = Status(copied.number(), copied.operation(), inputChannel,
                    "No program wrote to " + name + " within " + numberText(writerWaitMs / 1000) + " seconds");
  }
  if (source == TextSource::stream) static_cast<void>(system.close(stream));
  if (!copied.ok()) return copied;
  return input.adopt(copy);
}

}  // namespace folix
