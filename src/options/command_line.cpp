#include "options/command_line.h"

#include "os/files.h"
#include "os/name_resolution.h"

namespace folix {

namespace {

// Reads the words one by one; each reading step adds settings, file names
// or a refusal.
class WordReader {
 public:
  WordReader(const std::vector<TextValue>& words, const PathTest& isPath) : words_(words), isPath_(isPath) {}

  CommandLine read() {
    bool optionsEnded = false;
    for (next_ = 0; next_ < words_.size();) {
      const TextValue& word = words_[next_++];
      if (optionsEnded || word == "-") {
        addName(word);
      } else if (word == "--") {
        optionsEnded = true;
      } else if (word.starts_with("--")) {
        readLong(word.substr(2));
      } else if (word.starts_with("-")) {
        readDashes(word);
      } else if (isPath_(word)) {
        addName(word);
      } else if (word.starts_with("/")) {
        readSlashes(word, true);
      } else if (const std::size_t slash = word.find('/'); slash != TextValue::npos && readsAsSlashes(word, slash)) {
        addName(word.substr(0, slash));
        readSlashes(word.substr(slash), true);
      } else {
        addName(word);
      }
    }
    chooseName();
    return std::move(line_);
  }

 private:
  void refuse(const TextValue& why) {
    if (line_.refusal.empty()) line_.refusal = why;
  }

  void addName(const TextValue& name) {
    names_.push_back(name);
    if (name == "-" || isPath_(name)) ++paths_;
  }

  void chooseName() {
    if (names_.size() > 1 && paths_ > 0) {
      refuse("Two file names: " + names_[0] + ", " + names_[1]);
    } else if (!names_.empty()) {
      // No word was a path: a name with blanks, typed without quotes.
      for (std::size_t i = 0; i < names_.size(); ++i) line_.inputName += (i > 0 ? " " : "") + names_[i];
    }
  }

  void add(const OptionRow& row, bool on, std::optional<TextValue> value, const TextValue& shown) {
    // A setting is tried at once, so that a value it cannot take is refused
    // with the option as typed.
    const TextValue why = row.set(line_.choices, on, value);
    if (!why.empty()) {
      refuse("Option " + shown + " wants " + why);
      return;
    }
    line_.settings.push_back({&row, on, std::move(value)});
  }

  // The word after an option that takes one, if there is one.
  std::optional<TextValue> takeNextWord() {
    if (next_ >= words_.size()) return std::nullopt;
    return words_[next_++];
  }

  void readLong(const TextValue& text) {
    const std::size_t equals = text.find('=');
    const TextValue name = text.substr(0, equals);
    const LongMatch match = matchLongName(name);
    if (match.row == nullptr) {
      refuse(match.candidates.empty() ? "Unknown option --" + name
                                      : "Option --" + name + " is ambiguous: " + match.candidates);
      return;
    }
    const OptionRow& row = *match.row;
    const TextValue shown = "--" + (match.on ? "" : TextValue("no-")) + TextValue(row.longName);
    std::optional<TextValue> value;
    if (equals != TextValue::npos) value = text.substr(equals + 1);
    if (value && (row.value == OptionValue::none || !match.on)) {
      refuse("Option " + shown + " takes no value");
      return;
    }
    if (!value && row.value == OptionValue::required) {
      value = takeNextWord();
      if (!value) {
        refuse("Option " + shown + " needs a value: " + shown + "=" + TextValue(row.valueName));
        return;
      }
    }
    add(row, match.on, std::move(value), shown);
  }

  void readDashes(const TextValue& word) {
    for (std::size_t i = 1; i < word.size(); ++i) {
      const OptionRow* row = rowOfDashLetter(word[i]);
      const TextValue shown = "-" + TextValue(1, word[i]);
      if (row == nullptr) {
        refuse("Unknown option " + shown);
        return;
      }
      if (row->value == OptionValue::none) {
        add(*row, true, std::nullopt, shown);
        continue;
      }
      // The rest of the word is the value, else the next word: getopt's
      // "-oFILE" and "-o FILE".
      std::optional<TextValue> value;
      if (i + 1 < word.size()) {
        value = word.substr(i + 1);
      } else {
        value = takeNextWord();
      }
      if (!value) {
        refuse("Option " + shown + " needs a value: " + shown + " " + TextValue(row->valueName));
        return;
      }
      add(*row, true, std::move(value), shown);
      return;
    }
  }

  // Each "/" starts an option: its letter, then for "/B" its digits; the
  // rest up to the next "/" is not read.
  void readSlashes(const TextValue& text, bool apply) {
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = std::min(text.find('/', at + 1), text.size());
      const TextValue piece = text.substr(at + 1, end - at - 1);
      at = end;
      const OptionRow* row = piece.empty() ? nullptr : rowOfSlashLetter(piece.front());
      if (row == nullptr) {
        if (apply) refuse("Unknown option /" + piece);
        unknownSlash_ = true;
        continue;
      }
      if (!apply) continue;
      std::optional<TextValue> value;
      if (row->value == OptionValue::optional) {
        const std::size_t digitsEnd = std::min(piece.find_first_not_of("0123456789", 1), piece.size());
        if (digitsEnd > 1) value = piece.substr(1, digitsEnd - 1);
        // The first "/B" is the one that counts, as it always was.
        if (slashSections_) continue;
        slashSections_ = true;
      }
      add(*row, true, std::move(value), "/" + piece.substr(0, 1));
    }
  }

  bool readsAsSlashes(const TextValue& word, std::size_t slash) {
    unknownSlash_ = false;
    readSlashes(word.substr(slash), false);
    return !unknownSlash_;
  }

  const std::vector<TextValue>& words_;
  const PathTest& isPath_;
  std::size_t next_ = 0;
  CommandLine line_;
  std::vector<TextValue> names_;
  int paths_ = 0;
  bool slashSections_ = false;
  bool unknownSlash_ = false;
};

}  // namespace

CommandLine readCommandLine(const std::vector<TextValue>& words, const PathTest& isPath) {
  return WordReader(words, isPath).read();
}

void applySettings(const std::vector<OptionSetting>& settings, OptionChoices& choices) {
  for (const OptionSetting& setting : settings) static_cast<void>(setting.row->set(choices, setting.on, setting.value));
}

PathTest machinePathTest(System& system) {
  // A folder whose only "/" is the first one ("/P", "/home") stands in the
  // root: such a word is as likely a run of options as a path, so it takes
  // more than the root to make it a path.
  return [&system](const TextValue& word) {
    if (fileExists(system, word)) return true;
    const std::size_t slash = word.rfind('/');
    return slash != TextValue::npos && slash > 0 && !holdsNul(word) &&
           isFolderBelowRoot(system, resolveName(system, word.substr(0, slash)));
  };
}

TextValue commandTailFrom(const std::vector<TextValue>& arguments) {
  TextValue tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail.push_back(' ');
    tail += arguments[i];
  }
  const std::size_t start = tail.find_first_not_of(" \t");
  return start == TextValue::npos ? TextValue{} : tail.substr(start);
}

TextValue commandTailFrom(int argc, const char* const* argv) { return commandTailFrom(argumentsFrom(argc, argv)); }

std::vector<TextValue> argumentsFrom(int argc, const char* const* argv) {
  std::vector<TextValue> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

bool sameName(const TextValue& a, const TextValue& b) { return sameNameIgnoringCase(trimRight(a), trimRight(b)); }

}  // namespace folix
