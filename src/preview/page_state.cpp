#include "preview/page_state.h"

#include <cmath>

namespace folix::preview {

namespace {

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
// A glyph this close to one struck before it is the same glyph: backspace
// and print again may land a rounding step away from the first.
constexpr float kSameCell = 1e-5f;
// The text length of a page whose lines do not move down: a line spacing of
// 0 never reaches the bottom.
constexpr double kEndlessPage = 1e18;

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

}  // namespace

PageState::PageState(SymbolSet defaultSet, const PageLimits& limits, bool keepGlyphs, SideSink& sink)
    : defaultSet_(defaultSet), limits_(limits), keepGlyphs_(keepGlyphs), sink_(sink) {
  restoreDefaults();
}

double PageState::sheetWidth() const {
  const Paper& paper = paperOf(env_.paperCode);
  return landscape() ? paper.longEdge : paper.shortEdge;
}

double PageState::pageLength() const {
  const Paper& paper = paperOf(env_.paperCode);
  return landscape() ? paper.shortEdge : paper.longEdge;
}

double PageState::logicalLeft() const { return landscape() ? kLandscapeLeftEdge : kPortraitLeftEdge; }

double PageState::logicalWidth() const {
  return sheetWidth() - (landscape() ? kLandscapeUnprintable : kPortraitUnprintable);
}

double PageState::topOfForm() const { return env_.topMargin + kBaselineFraction * env_.vmi; }

void PageState::defaultTextLength() {
  // The count stays a double, so that a tiny spacing cannot overflow a
  // conversion.
  env_.textLength =
      env_.vmi <= 0 ? kEndlessPage
                    : std::max(0.0, std::floor((pageLength() - env_.topMargin - kBottomMargin) / env_.vmi + kEpsilon));
}

void PageState::newLogicalPage() {
  env_.topMargin = kDefaultTopMargin;
  defaultTextLength();
  env_.leftMargin = 0;
  env_.rightMargin = logicalWidth();
  x_ = 0;
  movedPastMargin_ = false;
  y_ = topOfForm();
}

void PageState::restoreDefaults() {
  env_ = Environment{};
  env_.symbolSet = defaultSet_;
  newLogicalPage();
}

bool PageState::beyondBottom(double y) const {
  if (env_.perforationSkip) {
    const double lastLine = topOfForm() + (env_.textLength - 1) * env_.vmi;
    return y > lastLine + kEpsilon;
  }
  return y > pageLength() + kEpsilon;
}

void PageState::lineFeed() {
  y_ += env_.vmi;
  if (beyondBottom(y_)) {
    ejectSide();
    y_ = topOfForm();
  }
}

void PageState::formFeed() {
  ejectSide();
  y_ = topOfForm();
}

void PageState::horizontalTab() {
  const double stop = 8 * env_.hmi;
  if (stop <= 0) return;
  const double from = x_ - env_.leftMargin;
  const double next = env_.leftMargin + (std::floor(from / stop + kEpsilon) + 1) * stop;
  x_ = std::min(next, std::max(x_, env_.rightMargin));
}

void PageState::control(unsigned char code) {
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

void PageState::ejectSide() {
  if (fault_) return;
  if (sidesEjected_ == limits_.maxSides) {
    fault_ = FaultKind::tooManySides;
    return;
  }
  side_.job = jobIndex_;
  side_.paper = paperOf(env_.paperCode).name;
  side_.width = sheetWidth();
  side_.height = pageLength();
  side_.upsideDown = env_.orientation >= 2;
  if (job_.sides == 0) job_.duplex = env_.duplexMode != 0;
  ++job_.sides;
  ++sidesEjected_;
  sink_.sideEnded(std::move(side_));
  side_ = Side{};
  sideGlyphs_ = 0;
  recentCount_ = 0;
  lastRectangle_.reset();
  marked_ = false;
}

void PageState::endJob() {
  if (job_.sides == 0) return;
  sink_.jobEnded(std::move(job_));
  job_ = JobShape{};
  ++jobIndex_;
}

void PageState::reset() {
  ejectIfMarked();
  endJob();
  restoreDefaults();
}

void PageState::finish() {
  ejectIfMarked();
  endJob();
}

void PageState::recordFrame() {
  TextFrame frame;
  frame.left = logicalLeft() + env_.leftMargin;
  frame.right = logicalLeft() + env_.rightMargin;
  frame.top = env_.topMargin;
  frame.bottom =
      env_.perforationSkip ? std::min(pageLength(), env_.topMargin + env_.textLength * env_.vmi) : pageLength();
  auto& frames = job_.frames;
  if (frames.size() < kFramesKept && std::find(frames.begin(), frames.end(), frame) == frames.end()) {
    frames.push_back(frame);
  }
}

bool PageState::struckBefore(const Glyph& glyph) const {
  for (std::size_t i = 0; i < recentCount_; ++i) {
    const Glyph& g = recent_[i];
    if (g.character == glyph.character && g.cellWidth == glyph.cellWidth && std::abs(g.x - glyph.x) < kSameCell &&
        std::abs(g.baseline - glyph.baseline) < kSameCell) {
      return true;
    }
  }
  return false;
}

void PageState::place(char32_t character) {
  if (sideGlyphs_ == 0 || lastFrameMargins_ != std::pair(env_.leftMargin, env_.rightMargin)) {
    recordFrame();
    lastFrameMargins_ = {env_.leftMargin, env_.rightMargin};
  }
  marked_ = true;
  // The glyph just placed, placed again: the quick way through overstrike.
  const Placed here{x_, y_, env_.hmi, character};
  if (sideGlyphs_ != 0 && here == lastPlaced_) return;
  lastPlaced_ = here;
  const Glyph glyph{static_cast<float>(logicalLeft() + x_), static_cast<float>(y_), static_cast<float>(env_.hmi),
                    character};
  if (struckBefore(glyph)) return;
  if (!roomForOneMore()) return;
  recent_[recentCount_ < kRecent ? recentCount_++ : sideGlyphs_ % kRecent] = glyph;
  if (keepGlyphs_) side_.glyphs.push_back(glyph);
}

bool PageState::roomForOneMore() {
  if (sideGlyphs_ == limits_.maxGlyphsPerSide) {
    fault_ = FaultKind::sideTooFull;
    return false;
  }
  ++sideGlyphs_;
  return true;
}

void PageState::printable(unsigned char code) {
  // A character prints when its cell begins before the right margin; a
  // cursor moved past the margin may print up to the logical page's edge.
  // (Measured: letter landscape fits columns 0 to 176 of its 10.6 in.)
  // Printing up to a margin finer than the columns leaves the cursor a
  // little past it, which is no move.
  const bool movedPast = movedPastMargin_ && x_ > env_.rightMargin + kEpsilon;
  const double limit = movedPast ? logicalWidth() : env_.rightMargin;
  if (x_ > limit - kEpsilon) {
    if (!env_.wrap) return;  // clipped: it does not print, the cursor stays
    carriageReturn();
    lineFeed();
  }
  const char32_t character = characterOf(env_.symbolSet, code);
  if (character != 0 && character != U' ' && character != U'\u00A0') place(character);
  x_ += env_.hmi;
}

void PageState::changeOrientation(int orientation) {
  ejectIfMarked();
  env_.orientation = orientation;
  newLogicalPage();
}

void PageState::changePaper(int paperCode) {
  ejectIfMarked();
  env_.paperCode = paperCode;
  newLogicalPage();
}

void PageState::setTopMargin(double lines) {
  const double margin = std::floor(lines) * env_.vmi;
  if (margin <= pageLength()) {
    env_.topMargin = margin;
    defaultTextLength();
  }
}

void PageState::setLeftMargin(double column) {
  const double margin = std::floor(column) * env_.hmi;
  if (margin < env_.rightMargin) {
    env_.leftMargin = margin;
    x_ = std::max(x_, margin);
  }
}

void PageState::setRightMargin(double column) {
  const double margin = std::min((std::floor(column) + 1) * env_.hmi, logicalWidth());
  if (margin > env_.leftMargin) {
    env_.rightMargin = margin;
    x_ = std::min(x_, margin);
  }
}

void PageState::clearMargins() {
  env_.leftMargin = 0;
  env_.rightMargin = logicalWidth();
}

void PageState::moveToColumn(double columns, bool relative) {
  x_ = std::clamp((relative ? x_ : 0) + columns * env_.hmi, 0.0, logicalWidth());
  movedPastMargin_ = x_ > env_.rightMargin + kEpsilon;
}

void PageState::moveToRow(double rows, bool relative) {
  y_ = std::clamp((relative ? y_ : topOfForm()) + rows * env_.vmi, 0.0, pageLength());
}

void PageState::moveAcross(double inches, bool relative) {
  x_ = std::clamp((relative ? x_ : 0) + inches, 0.0, logicalWidth());
  movedPastMargin_ = x_ > env_.rightMargin + kEpsilon;
}

void PageState::moveDown(double inches, bool relative) {
  y_ = std::clamp((relative ? y_ : env_.topMargin) + inches, 0.0, pageLength());
}

void PageState::fillRectangle() {
  const double left = std::min(x_, logicalWidth());
  const double right = std::min(x_ + env_.rectangleWidth, logicalWidth());
  const double top = std::min(y_, pageLength());
  const double bottom = std::min(y_ + env_.rectangleHeight, pageLength());
  if (right - left < kEpsilon || bottom - top < kEpsilon) return;
  const FilledArea rectangle{static_cast<float>(logicalLeft() + left), static_cast<float>(top),
                             static_cast<float>(right - left), static_cast<float>(bottom - top)};
  marked_ = true;
  // The same rectangle filled again looks the same.
  if (lastRectangle_ == rectangle) return;
  if (!roomForOneMore()) return;
  lastRectangle_ = rectangle;
  if (keepGlyphs_) side_.fills.push_back(rectangle);
}

void PageState::setDuplex(int mode) {
  ejectIfMarked();
  env_.duplexMode = mode;
}

void PageState::restoreEnvironment(const Environment& saved) {
  const bool samePage = saved.orientation == env_.orientation && saved.paperCode == env_.paperCode;
  if (!samePage) ejectIfMarked();
  env_ = saved;
  if (!samePage) {
    x_ = 0;
    y_ = topOfForm();
  }
}

}  // namespace folix::preview
