#include "job/text_source.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "os/error_number.h"
#include "os/failure_words.h"
#include "os/name_resolution.h"
#include "os/stream_copy.h"
#include "text/columns.h"
#include "text/text_decoder.h"
#include "text/utf8.h"

namespace folix {

namespace {

constexpr int writerWaitMs = 10000;
constexpr std::int64_t decodingBlock = 64 * 1024;

// Reads the block of input at position (from 1) into block, shorter at the
// text's end.
Status readBlock(InputFile& input, std::int64_t position, std::int64_t length, std::string& block) {
  block.resize(static_cast<std::size_t>(std::min(decodingBlock, length - position + 1)));
  std::int64_t delivered = 0;
  const Status read = input.readAt(position, block, delivered);
  block.resize(static_cast<std::size_t>(delivered));
  return read;
}

// True when every byte of input's text belongs to a well-formed UTF-8
// character.
Status holdsValidUtf8(InputFile& input, bool& valid) {
  std::int64_t length = 0;
  if (const Status s = input.length(length); !s.ok()) return s;
  std::string block;
  std::string carried;
  valid = true;
  for (std::int64_t position = 1; position <= length && valid; position += std::ssize(block)) {
    if (const Status s = readBlock(input, position, length, block); !s.ok()) return s;
    carried += block;
    const std::size_t whole = utf8CompleteLength(carried);
    valid = isValidUtf8(std::string_view(carried).substr(0, whole));
    carried.erase(0, whole);
  }
  if (!carried.empty()) valid = false;
  return {};
}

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
    if (opened.failed()) {
      return Status(errorNumberForErrno(opened.error, false), Operation::open, inputChannel,
                    openFailureWords(system, opened.error, name, OpenFor::reading, false));
    }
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
  return input.adopt(copy, source == TextSource::standardInput ? TextValue("standard input") : name);
}

Status textEncodingOf(Machine& machine, const std::string& asked, InputFile& input, std::string& encoding) {
  encoding = asked;
  if (!encoding.empty()) return {};
  std::int64_t length = 0;
  if (const Status s = input.length(length); !s.ok()) return s;
  if (length >= 2) {
    std::string mark(2, '\0');
    std::int64_t delivered = 0;
    if (const Status s = input.readAt(1, mark, delivered); !s.ok()) return s;
    if (mark == "\xFF\xFE" || mark == "\xFE\xFF") {
      encoding = "UTF-16";
      return {};
    }
  }
  const std::string localeEncoding = machine.localeEncoding();
  if (localeEncoding.empty()) return {};
  bool valid = true;
  if (const Status s = holdsValidUtf8(input, valid); !s.ok()) return s;
  if (!valid) encoding = localeEncoding;
  return {};
}

Status decodeIntoCopy(Machine& machine, const std::string& encoding, InputFile& input, std::int64_t& failedAt) {
  failedAt = -1;
  System& system = machine.system;
  const std::string& folder = machine.temporaryFolder;
  std::int64_t length = 0;
  if (const Status s = input.length(length); !s.ok()) return s;
  int copy = -1;
  if (const Status s = openNamelessCopy(system, folder, copy); !s.ok()) return s;
  const auto fail = [&](const Status& failure) {
    static_cast<void>(system.close(copy));
    return failure;
  };
  TextDecoder decoder(encoding);
  std::string block;
  std::string decoded;
  for (std::int64_t position = 1; position <= length; position += std::ssize(block)) {
    if (const Status s = readBlock(input, position, length, block); !s.ok()) return fail(s);
    decoded.clear();
    const bool fed = decoder.feed(block, decoded);
    if (const Status s = writeToCopy(system, copy, decoded, folder); !s.ok()) return fail(s);
    if (!fed) break;
  }
  decoded.clear();
  if (!decoder.finish(decoded)) {
    failedAt = decoder.failedAt();
    static_cast<void>(input.close());
    return fail({});
  }
  if (const Status s = writeToCopy(system, copy, decoded, folder); !s.ok()) return fail(s);
  static_cast<void>(input.close());
  return input.adopt(copy, "the decoded text");
}

}  // namespace folix
