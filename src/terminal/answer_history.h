// The answers typed at the prompts, kept between runs in one file, so that
// Up at a prompt brings back what was typed there before. The file is the
// user's own: one that the program cannot read as a history is never
// written over, and a new one replaces the old whole or not at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "os/status.h"
#include "os/system.h"
#include "text/text_value.h"

namespace folix {

// $XDG_STATE_HOME/folix/history when stateHome (that variable, or null) is
// an absolute path, else home/.local/state/folix/history; empty when home
// is empty too.
std::string historyPath(const char* stateHome, const TextValue& home);

class AnswerHistory {
 public:
  // The answers kept for each prompt.
  static constexpr std::size_t kKept = 100;
  // A larger file is no history of this program's.
  static constexpr std::size_t kLargestFile = 4 << 20;

  // Reads the file at path (none for an empty path) through system. A
  // missing file holds no answers yet. One that cannot be read, is larger
  // than kLargestFile or holds a NUL byte is left alone: it offers no
  // answers and add never writes it.
  AnswerHistory(System& system, std::string path);

  // The answers to prompt (a lower-case word), oldest first.
  std::vector<TextValue> answers(std::string_view prompt) const;

  // Makes answer the newest of prompt's (an equal older one goes) and keeps
  // the newest kKept of them, in the file as it is now (another run may
  // have added to it since): written into a new file in the same folder,
  // which then takes the old one's place, so that a failure at any step
  // leaves the old file whole. The folders on the way are made (mode 0700,
  // the file 0600). A blank answer, one longer than kLongestAnswer and one
  // that holds a control byte (a line end would break the file) are not
  // kept. Failures give the error number with the file in the words.
  Status add(std::string_view prompt, const TextValue& answer);

 private:
  // A line of the file: an answer to prompt, or (prompt empty) a line of
  // another kind, kept as it is.
  struct Line {
    std::string prompt;
    TextValue text;
  };

  // Reads the file into lines; false (with error set) when it is no
  // usable history.
  bool read(std::vector<Line>& lines, int& error) const;
  Status write(const std::vector<Line>& lines) const;
  Status failure(int error, Operation operation) const;

  System& system_;
  std::string path_;
  bool usable_ = false;
  std::vector<Line> lines_;
};

}  // namespace folix
