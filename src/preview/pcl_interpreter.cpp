#include "preview/pcl_interpreter.h"

#include <string>
#include <utility>

#include "preview/macro_store.h"
#include "preview/pcl_command.h"

namespace folix::preview {

namespace {

constexpr unsigned char kEsc = 0x1B;
// A stream that selects no unit of measure moves in PCL units of 1/300 in.
constexpr double kPclUnitsPerInch = 300;
constexpr double kDecipointsPerInch = 720;

bool knownControl(unsigned char code) {
  return code == '\r' || code == '\n' || code == '\f' || code == '\b' || code == '\t';
}

std::string withThousands(std::size_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// "64 MiB", or "1,000 bytes" where the amount is no whole number of MiB.
std::string amountOf(std::size_t bytes) {
  constexpr std::size_t mebibyte = std::size_t{1} << 20;
  if (bytes >= mebibyte && bytes % mebibyte == 0) return withThousands(bytes / mebibyte) + " MiB";
  return withThousands(bytes) + " bytes";
}

class Interpreter {
 public:
  Interpreter(const ReadOptions& options, SideSink& sink)
      : options_(options), page_(options.defaultSet, options.page, options.keepGlyphs, sink) {}

  std::optional<StreamFault> read(ByteSource& stream) {
    if (run(stream, 0)) {
      page_.finish();
      if (page_.fault()) {
        quote_.start(stream.offset());
        refuse(*page_.fault());
      }
    }
    return std::move(fault_);
  }

 private:
  // Each returns false once the reading has stopped on a fault.
  bool run(ByteSource& source, int depth);
  bool escape(ByteSource& source, int depth);
  bool handle(const Command& c, int depth);
  bool execute(const Command& c, int depth);
  bool runMacro(int action, int depth);

  bool refuse(FaultKind kind) {
    fault_ = quote_.fault(kind, reasonOf(kind));
    return false;
  }
  // A side that could not be taken stops the reading where it was ejected.
  bool pageHeld() { return !page_.fault() || refuse(*page_.fault()); }

  std::string reasonOf(FaultKind kind) const {
    switch (kind) {
      case FaultKind::tooManySides:
        return "more sides than the " + withThousands(options_.page.maxSides) + " that --max-sides allows";
      case FaultKind::sideTooFull:
        return "a side with more than " + withThousands(options_.page.maxGlyphsPerSide) +
               " characters and rectangles to draw";
      case FaultKind::replayTooLarge:
        return "macros that replay more than " + amountOf(options_.maxReplayBytes) +
               ": the stream is too large to draw";
      default: return reasonFor(kind);
    }
  }

  const ReadOptions& options_;
  PageState page_;
  MacroStore macros_;
  bool defining_ = false;
  int definingId_ = 0;
  std::string definition_;
  std::size_t replayed_ = 0;
  // The first bytes of the stream's command being read, or of the one whose
  // macro is running: every fault is placed in the stream itself.
  CommandQuote quote_;
  std::optional<StreamFault> fault_;
};

bool Interpreter::run(ByteSource& source, int depth) {
  for (;;) {
    const char* p = source.begin();
    const char* const end = source.end();
    if (p == end) {
      if (!source.refill()) return true;
      continue;
    }
    for (; p != end; ++p) {
      const auto code = static_cast<unsigned char>(*p);
      if (code == kEsc) break;
      std::optional<FaultKind> stop;
      if (code < 0x20 && !knownControl(code)) {
        stop = FaultKind::unknownControl;
      } else if (defining_) {
        definition_ += static_cast<char>(code);
        continue;
      } else {
        if (code >= 0x20) {
          page_.printable(code);
        } else {
          page_.control(code);
        }
        stop = page_.fault();
        if (!stop) continue;
      }
      if (depth == 0) {
        source.skipTo(p);
        quote_.start(source.offset());
        quote_.add(static_cast<char>(code));
      }
      return refuse(*stop);
    }
    source.skipTo(p);
    if (p != end && !escape(source, depth)) return false;
  }
}

// The next byte of source is an ESC.
bool Interpreter::escape(ByteSource& source, int depth) {
  CommandQuote nested;
  CommandQuote& quote = depth == 0 ? quote_ : nested;
  quote.start(source.offset());
  quote.add(static_cast<char>(source.next()));
  EscapeReader reader(source, quote);
  Command c;
  for (;;) {
    const EscapeReader::Step step = reader.next(c);
    if (step == EscapeReader::Step::fault) {
      fault_ = reader.fault();
      if (depth > 0) fault_ = quote_.fault(fault_->kind, fault_->reason);
      return false;
    }
    if (!handle(c, depth)) return false;
    if (step == EscapeReader::Step::last) return true;
  }
}

// Inside a definition everything is kept for later but the stop.
bool Interpreter::handle(const Command& c, int depth) {
  if (!defining_) return execute(c, depth);
  if (c.is('&', 'f', 'X')) {
    if (c.value == 1) {
      macros_.define(definingId_, std::move(definition_));
      definition_.clear();
      defining_ = false;
      return true;
    }
    // A macro defines, deletes or keeps no macro: its body never changes
    // while it runs.
    if (c.value != 2 && c.value != 3) return refuse(FaultKind::macroControlInMacro);
  }
  if (c.is(0, 0, 'E')) return refuse(FaultKind::resetInMacro);
  c.appendTo(definition_);
  return true;
}

bool Interpreter::execute(const Command& c, int depth) {
  PageState& page = page_;
  Environment& env = page.environment();
  if (c.param == 0) {
    if (c.letter == 'E') {
      page.reset();
      macros_.removeTemporary();
    } else {
      page.clearMargins();
    }
    return pageHeld();
  }
  if (c.param == '&' && c.group == 'l') {
    switch (c.letter) {
      case 'O': page.changeOrientation(c.whole()); break;
      case 'A': page.changePaper(c.whole()); break;
      case 'C': page.setLineSpacing(c.value / 48.0); break;
      case 'L': env.perforationSkip = c.whole() == 1; break;
      case 'S': page.setDuplex(c.whole()); break;
      case 'E': page.setTopMargin(c.value); break;
      default: break;
    }
    return pageHeld();
  }
  if (c.param == '&' && c.group == 's') {
    env.wrap = c.whole() == 0;
    return true;
  }
  if (c.param == '&' && c.group == 'a') {
    switch (c.letter) {
      case 'L': page.setLeftMargin(c.value); break;
      case 'M': page.setRightMargin(c.value); break;
      case 'C': page.moveToColumn(c.value, c.hasSign); break;
      case 'R': page.moveToRow(c.value, c.hasSign); break;
      case 'V': page.moveDown(c.value / kDecipointsPerInch, c.hasSign); break;
      default: break;
    }
    return true;
  }
  if (c.param == '*' && c.group == 'p') {
    if (c.letter == 'X') page.moveAcross(c.value / kPclUnitsPerInch, c.hasSign);
    if (c.letter == 'Y') page.moveDown(c.value / kPclUnitsPerInch, c.hasSign);
    return true;
  }
  if (c.param == '*' && c.group == 'c') {
    switch (c.letter) {
      case 'A': env.rectangleWidth = c.value / kPclUnitsPerInch; break;
      case 'B': env.rectangleHeight = c.value / kPclUnitsPerInch; break;
      case 'P': page.fillRectangle(); return pageHeld();
      default: break;
    }
    return true;
  }
  if (c.param == '&' && c.group == 'f') {
    if (c.letter == 'Y') env.macroId = c.whole();
    if (c.letter == 'X') return runMacro(c.whole(), depth);
    return true;
  }
  if (c.param == '&' && c.group == 'k') {
    if (c.letter == 'G') env.lineTermination = c.whole();
    // The horizontal motion index, in 1/120 in: a column's width until a
    // font is selected again.
    if (c.letter == 'H') env.hmi = c.value / 120;
    return true;
  }
  if (c.param == '(' && c.group == 's') {
    if (c.letter == 'H') env.hmi = 1.0 / c.value;
    return true;
  }
  if (c.param == '(' && c.letter == 'U') {
    const int set = c.whole();
    env.symbolSet = set == 8 ? SymbolSet::roman8 : set == 10 ? SymbolSet::pc8 : SymbolSet::windowsLatin1;
  }
  return true;
}

bool Interpreter::runMacro(int action, int depth) {
  const int id = page_.environment().macroId;
  switch (action) {
    case 0:
      defining_ = true;
      definingId_ = id;
      definition_.clear();
      return true;
    case 2:
    case 3: break;
    case 6: macros_.removeAll(); return true;
    case 7: macros_.removeTemporary(); return true;
    case 8: macros_.remove(id); return true;
    case 9:
    case 10: macros_.setPermanent(id, action == 10); return true;
    default: return true;  // 1, a stop outside a definition, does nothing
  }
  const std::string* body = macros_.find(id);
  if (body == nullptr) return true;
  if (depth == kMacroRunsDeep) return refuse(FaultKind::macroNesting);
  if (body->size() > options_.maxReplayBytes - replayed_) return refuse(FaultKind::replayTooLarge);
  replayed_ += body->size();
  ByteSource source(*body);
  if (action == 2) return run(source, depth + 1);
  const Environment saved = page_.environment();
  if (!run(source, depth + 1)) return false;
  page_.restoreEnvironment(saved);
  return pageHeld();
}

// Keeps every side and job of a stream.
class Collector final : public SideSink {
 public:
  void sideEnded(Side&& side) override {
    if (preview.jobs.size() <= side.job) preview.jobs.resize(side.job + 1);
    preview.jobs[side.job].sides.push_back(std::move(side));
  }
  void jobEnded(JobShape&& job) override {
    Job& kept = preview.jobs.at(preview.jobs.size() - 1);
    kept.duplex = job.duplex;
    kept.frames = std::move(job.frames);
  }
  Preview preview;
};

}  // namespace

std::optional<StreamFault> readStream(ByteSource& stream, const ReadOptions& options, SideSink& sink) {
  Interpreter interpreter(options, sink);
  return interpreter.read(stream);
}

Interpretation interpretStream(std::string_view stream, const ReadOptions& options) {
  ByteSource source(stream);
  Collector collector;
  Interpretation result;
  result.fault = readStream(source, options, collector);
  result.preview = std::move(collector.preview);
  return result;
}

Interpretation interpretStream(std::string_view stream, SymbolSet defaultSet) {
  ReadOptions options;
  options.defaultSet = defaultSet;
  return interpretStream(stream, options);
}

Summary summarize(const Preview& preview) {
  std::vector<JobShape> jobs;
  for (const Job& job : preview.jobs) jobs.push_back(JobShape{job.duplex, job.sides.size(), {}});
  return summarize(jobs);
}

}  // namespace folix::preview
