#include "printer/pcl5_writer.h"

#include "printer/pcl5_commands.h"
#include "text/text_value.h"

namespace folix {

Pcl5Writer::Pcl5Writer(Output& out, PrintSetup setup)
    : out_(out), setup_(setup), filter_(setup.utf8Text, symbolSets_) {}

Status Pcl5Writer::startJob() {
  const PaperType& paper = layoutOf(setup_.paper);
  // The right margin stands at the right edge of the half's last column.
  const auto halfMargins = [](int first) { return pcl5::margins(first, first + halfColumns); };
  struct Step {
    bool wanted;
    std::string bytes;
  };
  const Step steps[] = {
      {true, std::string(pcl5::reset)},
      // The page size comes before the orientation, which lays the logical
      // page out on it.
      {paper.pclPageSize != 0, pcl5::pageSize(paper.pclPageSize)},
      {true, std::string(pcl5::landscapeLineSpacing)},
      {true, std::string(pcl5::compressedPitch)},
      {true, std::string(pcl5::perforationSkipOff)},
      {setup_.duplex, std::string(pcl5::duplexShortEdge)},
      {setup_.wrapLines, std::string(pcl5::endOfLineWrapOn)},
      {true, std::string(pcl5::topMarginTwoLines)},
      // While a definition is open the margin commands are only stored in
      // the macro; startHalf replays them for its half.
      {true, pcl5::macroDefine(pcl5::leftHalfMacro)},
      {true, std::string(pcl5::clearHorizontalMargins)},
      {true, halfMargins(paper.leftHalf)},
      {true, pcl5::macroEnd(pcl5::leftHalfMacro)},
      {true, pcl5::macroDefine(pcl5::rightHalfMacro)},
      {true, std::string(pcl5::clearHorizontalMargins)},
      {true, halfMargins(paper.rightHalf)},
      {true, pcl5::macroEnd(pcl5::rightHalfMacro)},
      // Text with Unix line ends would print as a staircase: a bare line
      // feed moves down without returning to the half's left margin.
      {setup_.bareLineFeeds, std::string(pcl5::lineFeedAsCrLf)},
      // Symbol sets rank first in PCL font selection, so a printer whose
      // Line Printer font lacks the set takes a fixed-pitch font that has
      // it, at the same pitch.
      {setup_.utf8Text, std::string(pcl5::windowsLatin1)},
  };
  upsideDown_ = false;
  // Every job starts in the set its set-up selects.
  symbolSets_ = SymbolSetEncoder(SymbolSet::windowsLatin1);
  for (const Step& step : steps) {
    if (!step.wanted) continue;
    if (const Status sent = send(step.bytes); !sent.ok()) return sent;
  }
  return {};
}

Status Pcl5Writer::startSide(const SidePlacement& placement) {
  placement_ = placement;
  std::string marks;
  for (const SheetRectangle& mark : placement.marks) {
    marks += pcl5::cursorToUnits(placement::units(mark.x - placement::logicalPageLeft),
                                 placement::units(mark.y - placement::topMargin));
    marks += pcl5::filledRectangle(placement::units(mark.width), placement::units(mark.height));
  }
  return marks.empty() ? Status{} : send(marks);
}

std::string Pcl5Writer::movedHalf(int first, double shift) const {
  // Margins in columns of 1/600 in; a carriage return from row 0 then
  // takes the cursor to the moved left margin, as every later one does.
  // The right margin stands at the right edge of its column, a little
  // short of the half's 81 columns (2917.2 of them), so that the 81st
  // character prints and the 82nd does not.
  const int left = placement::halfLeftUnits(first, shift);
  const int right = left + placement::halfWidthUnits() - 1;
  return std::string(pcl5::clearHorizontalMargins) + std::string(pcl5::fineColumns) + pcl5::margins(left, right) +
         std::string(pcl5::compressedPitch) + std::string(pcl5::cursorToFirstRow) + std::string(pcl5::carriageReturn);
}

Status Pcl5Writer::turnSides(bool upsideDown) {
  if (upsideDown == upsideDown_) return {};
  upsideDown_ = upsideDown;
  const std::string_view orientation = upsideDown ? pcl5::reverseLandscapeLineSpacing : pcl5::landscapeLineSpacing;
  for (const std::string_view bytes : {orientation, pcl5::compressedPitch, pcl5::topMarginTwoLines}) {
    if (const Status sent = send(bytes); !sent.ok()) return sent;
  }
  return {};
}

Status Pcl5Writer::startHalf(SheetHalf half) {
  const PaperType& paper = layoutOf(setup_.paper);
  const bool right = half == SheetHalf::right;
  const int first = right ? paper.rightHalf : paper.leftHalf;
  const double shift = placement_.shiftOf(half);
  std::string bytes =
      shift == 0 ? pcl5::macroExecute(right ? pcl5::rightHalfMacro : pcl5::leftHalfMacro) + pcl5::cursorTo(0, first)
                 : movedHalf(first, shift);
  if (placement_.shiftDown != 0) bytes += pcl5::cursorDown(placement::decipoints(placement_.shiftDown));
  filter_.startPage();
  return send(bytes);
}

Status Pcl5Writer::headerLine(std::string_view line) {
  // An empty row under the header.
  std::string header(line);
  header += "\r\n\r\n";
  if (!setup_.utf8Text) return send(header);
  scratch_.clear();
  encodeUtf8Text(header, symbolSets_, scratch_);
  return send(scratch_);
}

Status Pcl5Writer::text(std::string_view bytes) {
  scratch_.clear();
  filter_.put(bytes, scratch_);
  return scratch_.empty() ? Status{} : send(scratch_);
}

Status Pcl5Writer::endHalf() {
  scratch_.clear();
  filter_.finishPage(scratch_);
  return scratch_.empty() ? Status{} : send(scratch_);
}

Status Pcl5Writer::endSide() { return send(pcl5::formFeed); }

Status Pcl5Writer::endJob() { return send(pcl5::reset); }

std::string Pcl5Writer::interruptReset() const { return std::string(pcl5::reset); }

std::optional<std::vector<std::string>> deviceIdCommandSets(std::string_view deviceId) {
  std::optional<std::vector<std::string>> listed;
  std::size_t start = 0;
  while (start < deviceId.size()) {
    std::size_t end = deviceId.find(';', start);
    if (end == std::string_view::npos) end = deviceId.size();
    const std::string_view field = deviceId.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = lowerCase(trimBlanksAndTabs(field.substr(0, colon)));
    if (key != "cmd" && key != "command set") continue;
    if (!listed) listed.emplace();
    std::string_view sets = field.substr(colon + 1);
    std::size_t from = 0;
    while (from <= sets.size()) {
      std::size_t to = sets.find(',', from);
      if (to == std::string_view::npos) to = sets.size();
      listed->push_back(lowerCase(trimBlanksAndTabs(sets.substr(from, to - from))));
      from = to + 1;
    }
  }
  return listed;
}

bool deviceIdRefusesPcl(std::string_view deviceId) {
  const std::optional<std::vector<std::string>> sets = deviceIdCommandSets(deviceId);
  if (!sets) return false;
  for (const std::string& set : *sets) {
    // PCL, or PCL with a level from 5: PCLXL and PCL3GUI are other
    // languages that share the letters.
    if (set == "pcl") return false;
    if (set.size() > 3 && set.rfind("pcl", 0) == 0 && std::isdigit(static_cast<unsigned char>(set[3])) &&
        set[3] >= '5') {
      return false;
    }
  }
  return true;
}

Status pcl5PrinterCheck(const std::string& queue, const QueueState& state) {
  if (!deviceIdRefusesPcl(state.deviceId)) return {};
  const std::string printer = state.makeAndModel.empty() ? std::string("its printer") : state.makeAndModel;
  return Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel,
                "Queue " + queue + " does not take PCL: " + printer + " has " + state.deviceId);
}

}  // namespace folix
