#include "terminal/answer_history.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/error_number.h"
#include "terminal/keyboard.h"

namespace folix {

namespace {

constexpr unsigned kFolderMode = 0700;
constexpr unsigned kFileMode = 0600;

bool holdsControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

bool isPromptWord(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool keepable(const TextValue& answer) {
  return answer.find_first_not_of(' ') != TextValue::npos && answer.size() <= kLongestAnswer &&
         !holdsControlByte(answer);
}

}  // namespace

std::string historyPath(const char* stateHome, const TextValue& home) {
  // The XDG rule: a relative value is no value.
  if (stateHome != nullptr && stateHome[0] == '/') return std::string(stateHome) + "/folix/history";
  if (home.empty()) return {};
  return home + (home.back() == '/' ? "" : "/") + ".local/state/folix/history";
}

AnswerHistory::AnswerHistory(System& system, std::string path) : system_(system), path_(std::move(path)) {
  int error = 0;
  usable_ = !path_.empty() && read(lines_, error);
}

bool AnswerHistory::read(std::vector<Line>& lines, int& error) const {
  lines.clear();
  // Looked at before it is opened: opening a FIFO would wait for a writer.
  FileInfo info;
  if (const SystemResult found = system_.statPath(path_, info); found.failed()) {
    error = found.error;
    return found.error == ENOENT;
  }
  std::string content;
  const SystemResult got =
      info.regular ? readSmallFile(system_, path_, content, kLargestFile) : SystemResult{0, EINVAL};
  error = got.error;
  if (got.failed()) return false;
  if (content.find('\0') != std::string::npos) {
    error = EINVAL;
    return false;
  }
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string_view text = std::string_view(content).substr(start, end - start);
    const std::size_t tab = text.find('\t');
    Line line;
    if (tab != std::string_view::npos && isPromptWord(text.substr(0, tab)) &&
        keepable(TextValue(text.substr(tab + 1)))) {
      line.prompt = std::string(text.substr(0, tab));
      line.text = TextValue(text.substr(tab + 1));
    } else {
      line.text = TextValue(text);
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

std::vector<TextValue> AnswerHistory::answers(std::string_view prompt) const {
  std::vector<TextValue> found;
  for (const Line& line : lines_) {
    if (line.prompt == prompt) found.push_back(line.text);
  }
  return found;
}

Status AnswerHistory::failure(int error, Operation operation) const {
  return Status(errorNumberForErrno(error, false), operation, 0, "History " + path_);
}

Status AnswerHistory::add(std::string_view prompt, const TextValue& answer) {
  if (!usable_ || !isPromptWord(prompt) || !keepable(answer)) return {};
  // The file as it is now: another run may have written it since.
  std::vector<Line> lines;
  int error = 0;
  if (!read(lines, error)) {
    usable_ = false;
    return failure(error, Operation::read);
  }
  std::erase_if(lines, [&](const Line& line) { return line.prompt == prompt && line.text == answer; });
  lines.push_back({std::string(prompt), answer});
  auto kept = static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const Line& line) { return line.prompt == prompt; }));
  for (auto it = lines.begin(); kept > kKept && it != lines.end();) {
    if (it->prompt == prompt) {
      it = lines.erase(it);
      --kept;
    } else {
      ++it;
    }
  }
  if (const Status written = write(lines); !written.ok()) return written;
  lines_ = std::move(lines);
  return {};
}

Status AnswerHistory::write(const std::vector<Line>& lines) const {
  std::string bytes;
  for (const Line& line : lines) {
    if (!line.prompt.empty()) bytes += line.prompt + "\t";
    bytes += line.text;
    bytes.push_back('\n');
  }
  // The folders on the way, from the top.
  const std::size_t last = path_.rfind('/');
  const std::string folder = last == std::string::npos ? std::string() : path_.substr(0, last);
  for (std::size_t slash = folder.find('/', 1); !folder.empty(); slash = folder.find('/', slash + 1)) {
    const SystemResult made = system_.makeFolder(folder.substr(0, slash), kFolderMode);
    if (made.failed() && made.error != EEXIST) return failure(made.error, Operation::open);
    if (slash == std::string::npos) break;
  }

  // A name of this run's own: two runs never write into one new file.
  std::string temporary;
  SystemResult opened;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = path_ + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".new";
    opened = system_.openFile(temporary, O_WRONLY | O_CREAT | O_EXCL, kFileMode);
    if (opened.error != EEXIST) break;
  }
  if (opened.failed()) return failure(opened.error, Operation::open);
  const int fd = static_cast<int>(opened.value);
  int failed = 0;
  for (std::size_t done = 0; done < bytes.size() && failed == 0;) {
    const SystemResult written = system_.write(fd, bytes.data() + done, bytes.size() - done);
    if (written.error == EINTR) continue;
    if (written.failed()) {
      failed = written.error;
    } else {
      done += static_cast<std::size_t>(written.value);
    }
  }
  // On the disk before it takes the old file's place.
  if (failed == 0) failed = system_.syncFile(fd).error;
  const SystemResult closed = system_.close(fd);
  if (failed == 0) failed = closed.error;
  if (failed == 0) failed = system_.renameFile(temporary, path_).error;
  if (failed != 0) {
    static_cast<void>(system_.removeFile(temporary));  // nothing is left to report to
    return failure(failed, Operation::write);
  }
  return {};
}

}  // namespace folix
