// The printer's state while it reads a stream: the settings a reset
// restores and a macro call saves and gives back, the cursor, and the side
// being printed with its glyphs. Each side goes to the sink as it is
// ejected, so a stream of any length is read with one side in memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "preview/side.h"
#include "preview/stream_fault.h"
#include "preview/symbol_sets.h"

namespace folix::preview {

struct Environment {
  int orientation = 0;
  int paperCode = 2;
  double vmi = 8.0 / 48.0;  // six lines per inch
  double hmi = 0.1;         // ten characters per inch
  double topMargin = 0.5;
  double textLength = 0;  // lines
  bool perforationSkip = true;
  double leftMargin = 0;  // from the logical page's left edge
  double rightMargin = 0;
  bool wrap = false;
  int lineTermination = 0;
  SymbolSet symbolSet = SymbolSet::pc8;
  int duplexMode = 0;
  int macroId = 0;
  // The size of the next rectangle fill, in inches.
  double rectangleWidth = 0;
  double rectangleHeight = 0;
};

struct PageLimits {
  std::size_t maxSides = 10000;
  // Distinct glyphs on one side: a booklet side holds some eleven thousand
  // cells, and a glyph struck again on its own cell counts once.
  std::size_t maxGlyphsPerSide = 1 << 20;
};

class PageState {
 public:
  // keepGlyphs false counts the glyphs of each side without keeping them,
  // for a reading that only checks the stream.
  PageState(SymbolSet defaultSet, const PageLimits& limits, bool keepGlyphs, SideSink& sink);
  PageState(const PageState&) = delete;
  PageState& operator=(const PageState&) = delete;

  Environment& environment() { return env_; }
  const Environment& environment() const { return env_; }

  void printable(unsigned char code);
  // CR, LF, FF, BS and HT; any other code does nothing.
  void control(unsigned char code);

  void changeOrientation(int orientation);
  void changePaper(int paperCode);
  void setLineSpacing(double vmi) { env_.vmi = vmi; }
  void setTopMargin(double lines);
  void setLeftMargin(double column);
  void setRightMargin(double column);
  void clearMargins();
  void moveToColumn(double columns, bool relative);
  void moveToRow(double rows, bool relative);
  // In inches: across from the logical page's left edge, down from the top
  // margin (PCL units and decipoints count from there), or from the cursor.
  void moveAcross(double inches, bool relative);
  void moveDown(double inches, bool relative);
  // Fills the rectangle of the environment's size at the cursor, clipped to
  // the logical page; the cursor stays.
  void fillRectangle();
  void setDuplex(int mode);
  // After a macro call gives the settings back: a call that changed the
  // page ends the page it printed on.
  void restoreEnvironment(const Environment& saved);

  // A printer reset: ejects a side with text on it, ends the job.
  void reset();
  // The end of the stream: as a reset, without the new settings.
  void finish();

  // Why the last side could not be taken, once it could not.
  std::optional<FaultKind> fault() const { return fault_; }
  std::size_t sidesEjected() const { return sidesEjected_; }

 private:
  bool landscape() const { return env_.orientation % 2 == 1; }
  double sheetWidth() const;
  double pageLength() const;
  double logicalLeft() const;
  double logicalWidth() const;
  double topOfForm() const;
  void defaultTextLength();
  void newLogicalPage();
  void restoreDefaults();
  bool beyondBottom(double y) const;
  void carriageReturn() {
    x_ = env_.leftMargin;
    movedPastMargin_ = false;
  }
  void lineFeed();
  void formFeed();
  void horizontalTab();
  void backspace() { x_ = std::max(env_.leftMargin, x_ - env_.hmi); }
  void ejectSide();
  void ejectIfMarked() {
    if (marked_) ejectSide();
  }
  void endJob();
  void recordFrame();
  void place(char32_t character);
  bool struckBefore(const Glyph& glyph) const;
  // Counts one more thing drawn on the side; false, with the fault, when
  // the side holds as many as it may.
  bool roomForOneMore();

  SymbolSet defaultSet_;
  PageLimits limits_;
  bool keepGlyphs_;
  SideSink& sink_;
  Environment env_;
  double x_ = 0;  // cursor, from the logical page's left edge
  double y_ = 0;  // cursor baseline, from the sheet's top edge
  bool marked_ = false;
  Side side_;
  std::size_t sideGlyphs_ = 0;
  // The last glyphs placed on the side, to count a glyph struck again on its
  // own cell (A, backspace, A: bold by overstrike) once.
  static constexpr std::size_t kRecent = 8;
  std::array<Glyph, kRecent> recent_{};
  std::size_t recentCount_ = 0;
  struct Placed {
    double x, y, hmi;
    char32_t character;
    friend bool operator==(const Placed&, const Placed&) = default;
  };
  Placed lastPlaced_{};
  std::optional<FilledArea> lastRectangle_;
  // The cursor was last put past the right margin by a move, not by
  // printing up to it: text then prints on to the logical page's edge.
  bool movedPastMargin_ = false;
  std::pair<double, double> lastFrameMargins_{-1, -1};
  JobShape job_;
  std::size_t jobIndex_ = 0;
  std::size_t sidesEjected_ = 0;
  std::optional<FaultKind> fault_;
};

}  // namespace folix::preview
