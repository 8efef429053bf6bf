#include "booklet/printer_commands.h"

#include <initializer_list>
#include <string_view>

#include "booklet/sheet_layout.h"
#include "booklet/symbol_sets.h"

namespace folix {

namespace {

constexpr std::string_view escape = "\x1B";
// Every macro command starts with ESC "&f".
constexpr std::string_view macroPrefix = "\x1B&f";

Status send(ChannelTable& channels, std::string_view bytes) { return channels.writeChannel(printerChannel, bytes); }

Status sendCommand(ChannelTable& channels, std::string_view afterEscape) {
  return send(channels, TextValue(escape) + TextValue(afterEscape));
}

// Every step of a sequence stops on the first failure, so a lost command is
// never followed by the rest of the stream.
Status sendAll(ChannelTable& channels, std::initializer_list<TextValue> parts) {
  for (const TextValue& part : parts) {
    const Status sent = send(channels, part);
    if (!sent.ok()) return sent;
  }
  return {};
}

}  // namespace

Status beginMacro(ChannelTable& channels, const TextValue& id) {
  // The identifier ends with an upper-case "Y", so the start of the
  // definition has to follow as a sequence of its own.
  return sendAll(channels, {TextValue(macroPrefix) + id + "Y", TextValue(macroPrefix) + "0X"});
}

Status endMacro(ChannelTable& channels, const TextValue& id) {
  // Temporary macros vanish with the next printer reset, so nothing of this
  // run is left behind in the printer.
  return sendAll(channels, {TextValue(macroPrefix) + id + "y1X", TextValue(macroPrefix) + id + "y9X"});
}

Status initializePrinter(const BookletOptions& options, ChannelTable& channels) {
  // Each entry is sent after ESC when its condition holds; the first failed
  // write ends the set-up.
  struct Step {
    bool wanted;
    enum { command, begin, end } kind;
    TextValue text;
  };
  const SheetLayout layout = layoutFor(options.paper);
  // The right margin stands at the right edge of the half's last column.
  const auto margins = [](int first) {
    return "&a" + numberText(first) + "l" + numberText(first + halfWidthColumns) + "M";
  };
  const Step steps[] = {
      {true, Step::command, "E"},
      // The page size comes before the orientation, which lays the logical
      // page out on it.
      {layout.pageSizeCode != 0, Step::command, "&l" + numberText(layout.pageSizeCode) + "A"},
      // Orientation and line spacing share one "&l" sequence: the lower-case
      // "o" chains them.
      {true, Step::command, "&l1o5.45C"},
      {true, Step::command, "(s0p16.66H"},
      {true, Step::command, "&l0L"},
      {options.duplex, Step::command, "&l2S"},
      {options.wrapLines, Step::command, "&s0C"},
      {true, Step::command, "&l2E"},
      // While a definition is open the margin commands are only stored in
      // the macro; selectHalf replays them for its half.
      {true, Step::begin, "1"},
      {true, Step::command, "9"},
      {true, Step::command, margins(layout.leftHalf)},
      {true, Step::end, "1"},
      {true, Step::begin, "2"},
      {true, Step::command, "9"},
      {true, Step::command, margins(layout.rightHalf)},
      {true, Step::end, "2"},
      // Text with Unix line ends would print as a staircase: a bare line
      // feed moves down without returning to the half's left margin.
      {options.bareLineFeeds, Step::command, "&k2G"},
      // Symbol sets rank first in PCL font selection, so a printer whose
      // Line Printer font lacks the set takes a fixed-pitch font that has
      // it, at the same pitch.
      {options.transcodeUtf8, Step::command, TextValue(symbolSetCommand(SymbolSet::windowsLatin1).substr(1))},
  };
  for (const Step& step : steps) {
    if (!step.wanted) continue;
    Status sent;
    switch (step.kind) {
      case Step::command: sent = sendCommand(channels, step.text); break;
      case Step::begin: sent = beginMacro(channels, step.text); break;
      case Step::end: sent = endMacro(channels, step.text); break;
    }
    if (!sent.ok()) return sent;
  }
  return {};
}

Status selectHalf(ChannelTable& channels, SheetHalf half) {
  // Executing (not calling) the macro keeps its margins in force afterwards.
  const int macro = half == SheetHalf::right ? 2 : 1;
  return send(channels, TextValue(macroPrefix) + numberText(macro) + "y2X");
}

Status resetPrinter(ChannelTable& channels) { return sendCommand(channels, "E"); }

}  // namespace folix
