#include "preview/pcl_interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace folix::preview {

namespace {

constexpr char kEsc = '\x1B';
constexpr double kEpsilon = 1e-6;  // inches; far below a printer dot

// Measured on landscape letter and A4: column 0 begins 0.19 in from the
// sheet's left edge. Portrait takes the quarter inch of the PCL logical page.
constexpr double kLandscapeLeftEdge = 0.19;
constexpr double kPortraitLeftEdge = 0.25;
// The logical page is this much narrower than the sheet, half on each side.
constexpr double kLandscapeUnprintable = 0.4;
constexpr double kPortraitUnprintable = 0.5;
// A line's baseline lies three quarters of a line below the line's top.
constexpr double kBaselineFraction = 0.75;
constexpr double kDefaultTopMargin = 0.5;
constexpr double kBottomMargin = 0.5;
// A macro may run one more macro from inside it; deeper runs are ignored.
constexpr int kMacroDepthLimit = 2;

struct Paper {
  int code;  // the page size command's value
  const char* name;
  double shortEdge;
  double longEdge;
};

constexpr Paper kPapers[] = {
    {1, "executive", 7.25, 10.5},
    {2, "letter", 8.5, 11.0},
    {3, "legal", 8.5, 14.0},
    {26, "A4", 210.0 / 25.4, 297.0 / 25.4},
};

const Paper& paperOf(int code) {
  for (const Paper& paper : kPapers) {
    if (paper.code == code) return paper;
  }
  return kPapers[1];
}

// One value-and-parameter pair of an escape sequence, as ESC param group
// value letter would send it alone.
struct Command {
  char param = 0;   // '&', '(', ...; 0 for a two-character escape
  char group = 0;   // 'l', 's', ...; 0 when the sequence has none
  char letter = 0;  // upper case
  std::string valueText;
  double value = 0;
  bool hasSign = false;

  std::string bytes() const {
    std::string out(1, kEsc);
    if (param != 0) out += param;
    if (group != 0) out += group;
    out += valueText;
    out += letter;
    return out;
  }
};

bool isWhole(double v) { return std::floor(v) == v; }

bool oneOf(double v, std::initializer_list<int> allowed) {
  if (!isWhole(v)) return false;
  return std::any_of(allowed.begin(), allowed.end(), [v](int a) { return static_cast<double>(a) == v; });
}

constexpr const char* kUnknown = "a command this previewer does not know";
constexpr const char* kBadValue = "a value this previewer does not know for that command";

// Empty when the previewer knows the command with this value; else why not.
std::string checkCommand(const Command& c) {
  const double v = c.value;
  const bool negative = v < 0;
  auto value = [](bool ok) { return ok ? std::string() : std::string(kBadValue); };
  if (c.param == '&' && c.group == 'l') {
    switch (c.letter) {
      case 'O': return value(oneOf(v, {0, 1, 2, 3}));
      case 'A': return value(oneOf(v, {1, 2, 3, 26}));
      case 'C': return value(!negative && v <= 126);
      case 'L': return value(oneOf(v, {0, 1}));
      case 'S': return value(oneOf(v, {0, 1, 2}));
      case 'E': return value(!negative);
      default: return kUnknown;
    }
  }
  if (c.param == '&' && c.group == 's' && c.letter == 'C') return value(oneOf(v, {0, 1}));
  if (c.param == '&' && c.group == 'a') {
    switch (c.letter) {
      case 'L':
      case 'M': return value(!negative);
      case 'C':
      case 'R': return {};
      default: return kUnknown;
    }
  }
  if (c.param == '&' && c.group == 'f') {
    switch (c.letter) {
      case 'Y': return value(!negative && isWhole(v) && v <= 32767);
      case 'X': return value(oneOf(v, {0, 1, 2, 3, 6, 7, 8, 9, 10}));
      default: return kUnknown;
    }
  }
  if (c.param == '&' && c.group == 'k' && c.letter == 'G') return value(oneOf(v, {0, 1, 2, 3}));
  if (c.param == '(' && c.group == 's') {
    switch (c.letter) {
      case 'P': return value(oneOf(v, {0}));
      case 'H': return value(v > 0);
      default: return kUnknown;
    }
  }
  if (c.param == '(' && c.group == 0 && c.letter == 'U') return value(oneOf(v, {8, 10, 19}));
  return kUnknown;
}

struct Macro {
  std::string body;
  bool permanent = false;
};

// The settings a reset restores and a macro call saves and gives back.
struct Environment {
  int orientation = 0;
  int paperCode = 2;
  double vmi = 8.0 / 48.0;  // six lines per inch
  double hmi = 0.1;         // ten characters per inch
  double topMargin = kDefaultTopMargin;
  long textLength = 0;  // lines
  bool perforationSkip = true;
  double leftMargin = 0;  // from the logical page's left edge
  double rightMargin = 0;
  bool wrap = false;
  int lineTermination = 0;
  SymbolSet symbolSet = SymbolSet::pc8;
  int duplexMode = 0;
  int macroId = 0;
};

class Interpreter {
 public:
  explicit Interpreter(SymbolSet defaultSet) : defaultSet_(defaultSet) {
    restoreDefaults();
    preview_.jobs.emplace_back();
  }

  std::optional<StreamFault> run(std::string_view stream) { return runBytes(stream, 0); }

  Preview finish() {
    if (marked_) ejectSide();
    std::erase_if(preview_.jobs, [](const Job& job) { return job.sides.empty(); });
    return std::move(preview_);
  }

 private:
  bool landscape() const { return env_.orientation % 2 == 1; }
  const Paper& paper() const { return paperOf(env_.paperCode); }
  double sheetWidth() const { return landscape() ? paper().longEdge : paper().shortEdge; }
  double pageLength() const { return landscape() ? paper().shortEdge : paper().longEdge; }
  double logicalLeft() const { return landscape() ? kLandscapeLeftEdge : kPortraitLeftEdge; }
  double logicalWidth() const { return sheetWidth() - (landscape() ? kLandscapeUnprintable : kPortraitUnprintable); }
  double topOfForm() const { return env_.topMargin + kBaselineFraction * env_.vmi; }

  void defaultTextLength() {
    if (env_.vmi <= 0) {
      env_.textLength = 1L << 30;
      return;
    }
    const double lines = (pageLength() - env_.topMargin - kBottomMargin) / env_.vmi;
    env_.textLength = std::max(0L, static_cast<long>(std::floor(lines + kEpsilon)));
  }

  // Margins, text area and cursor as a new logical page has them.
  void newLogicalPage() {
    env_.topMargin = kDefaultTopMargin;
    defaultTextLength();
    env_.leftMargin = 0;
    env_.rightMargin = logicalWidth();
    x_ = 0;
    y_ = topOfForm();
  }

  void restoreDefaults() {
    env_ = Environment{};
    env_.symbolSet = defaultSet_;
    newLogicalPage();
  }

  Job& job() { return preview_.jobs.back(); }

  void ejectSide() {
    Side side;
    side.paper = paper().name;
    side.width = sheetWidth();
    side.height = pageLength();
    side.upsideDown = env_.orientation >= 2;
    side.glyphs = std::move(glyphs_);
    glyphs_.clear();
    if (job().sides.empty()) job().duplex = env_.duplexMode != 0;
    job().sides.push_back(std::move(side));
    marked_ = false;
  }

  void ejectIfMarked() {
    if (marked_) ejectSide();
  }

  void reset() {
    ejectIfMarked();
    defining_ = false;
    definition_.clear();
    std::erase_if(macros_, [](const auto& entry) { return !entry.second.permanent; });
    restoreDefaults();
    if (!job().sides.empty()) preview_.jobs.emplace_back();
  }

  bool beyondBottom(double y) const {
    if (env_.perforationSkip) {
      const double lastLine = topOfForm() + static_cast<double>(env_.textLength - 1) * env_.vmi;
      return y > lastLine + kEpsilon;
    }
    return y > pageLength() + kEpsilon;
  }

  void carriageReturn() { x_ = env_.leftMargin; }

  void lineFeed() {
    y_ += env_.vmi;
    if (beyondBottom(y_)) {
      ejectSide();
      y_ = topOfForm();
    }
  }

  void formFeed() {
    ejectSide();
    y_ = topOfForm();
  }

  void horizontalTab() {
    const double stop = 8 * env_.hmi;
    if (stop <= 0) return;
    const double from = x_ - env_.leftMargin;
    const double next = env_.leftMargin + (std::floor(from / stop + kEpsilon) + 1) * stop;
    x_ = std::min(next, std::max(x_, env_.rightMargin));
  }

  void backspace() { x_ = std::max(env_.leftMargin, x_ - env_.hmi); }

  void recordFrame() {
    TextFrame frame;
    frame.left = logicalLeft() + env_.leftMargin;
    frame.right = logicalLeft() + env_.rightMargin;
    frame.top = env_.topMargin;
    frame.bottom = env_.perforationSkip
                       ? std::min(pageLength(), env_.topMargin + static_cast<double>(env_.textLength) * env_.vmi)
                       : pageLength();
    auto& frames = job().frames;
    if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
  }

  void printable(unsigned char code) {
    // A character prints when its cell begins before the right margin; a
    // cursor moved past the margin may print up to the logical page's edge.
    // (Measured: letter landscape fits columns 0 to 176 of its 10.6 in.)
    const double limit = x_ <= env_.rightMargin + kEpsilon ? env_.rightMargin : logicalWidth();
    if (x_ > limit - kEpsilon) {
      if (!env_.wrap) return;  // clipped: it does not print, the cursor stays
      carriageReturn();
      lineFeed();
    }
    const char32_t character = characterOf(env_.symbolSet, code);
    if (character != 0 && character != U' ' && character != U'\u00A0') {
      if (glyphs_.empty() || lastFrameMargins_ != std::pair(env_.leftMargin, env_.rightMargin)) {
        recordFrame();
        lastFrameMargins_ = {env_.leftMargin, env_.rightMargin};
      }
      glyphs_.push_back(Glyph{logicalLeft() + x_, y_, env_.hmi, character});
      marked_ = true;
    }
    x_ += env_.hmi;
  }

  void control(unsigned char code) {
    const int term = env_.lineTermination;
    switch (code) {
      case '\r':
        carriageReturn();
        if (term == 1 || term == 3) lineFeed();
        break;
      case '\n':
        if (term >= 2) carriageReturn();
        lineFeed();
        break;
      case '\f':
        if (term >= 2) carriageReturn();
        formFeed();
        break;
      case '\b': backspace(); break;
      case '\t': horizontalTab(); break;
      default: break;
    }
  }

  void changePage(int orientation, int paperCode) {
    ejectIfMarked();
    env_.orientation = orientation;
    env_.paperCode = paperCode;
    newLogicalPage();
  }

  void macroControl(int action, int depth) {
    switch (action) {
      case 0:
        defining_ = true;
        definingId_ = env_.macroId;
        definition_.clear();
        break;
      case 2:
      case 3: {
        const auto found = macros_.find(env_.macroId);
        if (found == macros_.end() || depth >= kMacroDepthLimit) break;
        const std::string body = found->second.body;  // the macro may delete itself
        if (action == 2) {
          (void)runBytes(body, depth + 1);
        } else {
          const Environment saved = env_;
          (void)runBytes(body, depth + 1);
          env_ = saved;
        }
        break;
      }
      case 6: macros_.clear(); break;
      case 7: std::erase_if(macros_, [](const auto& entry) { return !entry.second.permanent; }); break;
      case 8: macros_.erase(env_.macroId); break;
      case 9:
      case 10:
        if (auto found = macros_.find(env_.macroId); found != macros_.end()) found->second.permanent = action == 10;
        break;
      default:  // 1, a stop outside a definition, does nothing
        break;
    }
  }

  void execute(const Command& c, int depth) {
    const double v = c.value;
    const int whole = static_cast<int>(v);
    if (c.param == 0) {
      if (c.letter == 'E') reset();
      if (c.letter == '9') {
        env_.leftMargin = 0;
        env_.rightMargin = logicalWidth();
      }
      return;
    }
    if (c.param == '&' && c.group == 'l') {
      switch (c.letter) {
        case 'O': changePage(whole, env_.paperCode); break;
        case 'A': changePage(env_.orientation, whole); break;
        case 'C': env_.vmi = v / 48.0; break;
        case 'L': env_.perforationSkip = whole == 1; break;
        case 'S':
          ejectIfMarked();
          env_.duplexMode = whole;
          break;
        case 'E': {
          const double margin = std::floor(v) * env_.vmi;
          if (margin <= pageLength()) {
            env_.topMargin = margin;
            defaultTextLength();
          }
          break;
        }
        default: break;
      }
      return;
    }
    if (c.param == '&' && c.group == 's') {
      env_.wrap = whole == 0;
      return;
    }
    if (c.param == '&' && c.group == 'a') {
      switch (c.letter) {
        case 'L': {
          const double margin = std::floor(v) * env_.hmi;
          if (margin < env_.rightMargin) {
            env_.leftMargin = margin;
            x_ = std::max(x_, margin);
          }
          break;
        }
        case 'M': {
          const double margin = std::min((std::floor(v) + 1) * env_.hmi, logicalWidth());
          if (margin > env_.leftMargin) {
            env_.rightMargin = margin;
            x_ = std::min(x_, margin);
          }
          break;
        }
        case 'C': x_ = std::clamp((c.hasSign ? x_ : 0) + v * env_.hmi, 0.0, logicalWidth()); break;
        case 'R': y_ = std::clamp((c.hasSign ? y_ : topOfForm()) + v * env_.vmi, 0.0, pageLength()); break;
        default: break;
      }
      return;
    }
    if (c.param == '&' && c.group == 'f') {
      if (c.letter == 'Y') env_.macroId = whole;
      if (c.letter == 'X') macroControl(whole, depth);
      return;
    }
    if (c.param == '&' && c.group == 'k') {
      env_.lineTermination = whole;
      return;
    }
    if (c.param == '(' && c.group == 's') {
      if (c.letter == 'H') env_.hmi = 1.0 / v;
      return;
    }
    if (c.param == '(' && c.letter == 'U') {
      env_.symbolSet = whole == 8 ? SymbolSet::roman8 : whole == 10 ? SymbolSet::pc8 : SymbolSet::windowsLatin1;
    }
  }

  // Inside a definition everything is kept for later but the stop.
  void handle(const Command& c, int depth) {
    if (defining_) {
      if (c.param == '&' && c.group == 'f' && c.letter == 'X' && c.value == 1) {
        macros_[definingId_] = Macro{definition_, false};
        defining_ = false;
        definition_.clear();
      } else {
        definition_ += c.bytes();
      }
      return;
    }
    execute(c, depth);
  }

  static StreamFault fault(std::string_view bytes, std::size_t start, std::size_t end, std::string reason) {
    return StreamFault{start, std::string(bytes.substr(start, end - start)), std::move(reason)};
  }

  // Reads one escape sequence starting at bytes[pos]; on success pos is past it.
  std::optional<StreamFault> escape(std::string_view bytes, std::size_t& pos, std::vector<Command>& commands) {
    const std::size_t start = pos;
    const std::size_t n = bytes.size();
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    ++pos;
    if (pos >= n) return fault(bytes, start, pos, "a command cut off by the end of the stream");
    const unsigned char second = at(pos);
    if (second >= 0x30 && second <= 0x7E) {
      ++pos;
      if (second != 'E' && second != '9') return fault(bytes, start, pos, kUnknown);
      Command c;
      c.letter = static_cast<char>(second);
      commands.push_back(c);
      return std::nullopt;
    }
    if (second < 0x21 || second > 0x2F)
      return fault(bytes, start, pos + 1, "an escape character that starts no command");
    Command base;
    base.param = static_cast<char>(second);
    ++pos;
    if (pos < n && at(pos) >= 0x60 && at(pos) <= 0x7E) base.group = static_cast<char>(at(pos++));
    for (;;) {
      Command c = base;
      const std::size_t valueStart = pos;
      if (pos < n && (at(pos) == '+' || at(pos) == '-')) {
        c.hasSign = true;
        ++pos;
      }
      bool point = false;
      while (pos < n && ((at(pos) >= '0' && at(pos) <= '9') || (at(pos) == '.' && !point))) {
        point = point || at(pos) == '.';
        ++pos;
      }
      if (pos >= n) return fault(bytes, start, pos, "a command cut off by the end of the stream");
      c.valueText = std::string(bytes.substr(valueStart, pos - valueStart));
      if (c.valueText.size() > 32) return fault(bytes, start, pos, "a value too long for any command");
      c.value = std::strtod(c.valueText.c_str(), nullptr);
      const unsigned char letter = at(pos++);
      if (letter < 0x40 || letter > 0x7E) return fault(bytes, start, pos, "a command with no parameter letter");
      const bool last = letter <= 0x5E;
      c.letter = static_cast<char>(last ? letter : letter - 0x20);
      if (std::string why = checkCommand(c); !why.empty()) return fault(bytes, start, pos, why);
      commands.push_back(c);
      if (last) return std::nullopt;
    }
  }

  std::optional<StreamFault> runBytes(std::string_view bytes, int depth) {
    std::vector<Command> commands;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      const auto code = static_cast<unsigned char>(bytes[pos]);
      if (code == static_cast<unsigned char>(kEsc)) {
        commands.clear();
        if (auto bad = escape(bytes, pos, commands)) return bad;
        for (const Command& c : commands) handle(c, depth);
        continue;
      }
      const bool knownControl = code == '\r' || code == '\n' || code == '\f' || code == '\b' || code == '\t';
      if (code < 0x20 && !knownControl)
        return fault(bytes, pos, pos + 1, "a control code this previewer does not know");
      if (defining_) {
        definition_ += static_cast<char>(code);
      } else if (code < 0x20) {
        control(code);
      } else {
        printable(code);
      }
      ++pos;
    }
    return std::nullopt;
  }

  SymbolSet defaultSet_;
  Environment env_;
  double x_ = 0;  // cursor, from the logical page's left edge
  double y_ = 0;  // cursor baseline, from the sheet's top edge
  bool marked_ = false;
  std::vector<Glyph> glyphs_;
  std::pair<double, double> lastFrameMargins_{-1, -1};
  std::map<int, Macro> macros_;
  bool defining_ = false;
  int definingId_ = 0;
  std::string definition_;
  Preview preview_;
};

std::string readable(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1B) {
      out += out.empty() ? "ESC " : " ESC ";
    } else if (b > 0x20 && b < 0x7F) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      out += hex;
    }
  }
  return out;
}

std::string hexOf(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(ch));
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

}  // namespace

Summary summarize(const Preview& preview) {
  Summary summary;
  for (const Job& job : preview.jobs) {
    const std::size_t sides = job.sides.size();
    summary.sides += sides;
    summary.sheets += (sides + 1) / 2;
    summary.passes += (job.duplex || sides < 2) ? 1 : 2;
  }
  return summary;
}

std::string describe(const StreamFault& fault) {
  return "byte offset " + std::to_string(fault.offset) + ": " + readable(fault.bytes) + " (" + hexOf(fault.bytes) +
         "): " + fault.reason;
}

Interpretation interpretStream(std::string_view stream, SymbolSet defaultSet) {
  Interpreter interpreter(defaultSet);
  Interpretation result;
  result.fault = interpreter.run(stream);
  result.preview = interpreter.finish();
  return result;
}

}  // namespace folix::preview
