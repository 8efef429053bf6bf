#include "booklet/printer_commands.h"

#include <string_view>

namespace folix {

namespace {

constexpr std::string_view escape = "\x1B";
// Every macro command starts with ESC "&f".
constexpr std::string_view macroPrefix = "\x1B&f";

// A write that took fewer bytes or none at all leaves its number behind;
// every step of a sequence stops on it, so a lost command is never followed
// by the rest of the stream.
bool send(ChannelTable& channels, std::string_view bytes) {
  channels.writeChannel(printerChannel, bytes);
  return channels.errorNumber() == error_code::none;
}

bool sendCommand(ChannelTable& channels, std::string_view afterEscape) {
  return send(channels, TextValue(escape) + TextValue(afterEscape));
}

}  // namespace

bool beginMacro(ChannelTable& channels, const TextValue& id) {
  // The identifier ends with an upper-case "Y", so the start of the
  // definition has to follow as a sequence of its own.
  return send(channels, TextValue(macroPrefix) + id + "Y") && send(channels, TextValue(macroPrefix) + "0X");
}

bool endMacro(ChannelTable& channels, const TextValue& id) {
  // Temporary macros vanish with the next printer reset, so nothing of this
  // run is left behind in the printer.
  return send(channels, TextValue(macroPrefix) + id + "y1X") && send(channels, TextValue(macroPrefix) + id + "y9X");
}

bool initializePrinter(const Job& job, ChannelTable& channels) {
  if (!sendCommand(channels, "E")) return false;
  // Orientation and line spacing share one "&l" sequence: the lower-case
  // "o" chains them.
  if (!sendCommand(channels, "&l1o5.45C")) return false;
  if (!sendCommand(channels, "(s0p16.66H")) return false;
  if (!sendCommand(channels, "&l0L")) return false;
  if (job.options.duplex && !sendCommand(channels, "&l2S")) return false;
  if (job.options.wrapLines && !sendCommand(channels, "&s0C")) return false;
  if (!sendCommand(channels, "&l2E")) return false;

  // While a definition is open the margin commands are only stored in the
  // macro; selectHalf replays them for its half.
  if (!beginMacro(channels, "1")) return false;
  if (!sendCommand(channels, "9")) return false;
  if (!sendCommand(channels, "&a0l80M")) return false;
  if (!endMacro(channels, "1")) return false;

  if (!beginMacro(channels, "2")) return false;
  if (!sendCommand(channels, "9")) return false;
  if (!sendCommand(channels, "&a95l175M")) return false;
  if (!endMacro(channels, "2")) return false;

  // Text with Unix line ends would print as a staircase: a bare line feed
  // moves down without returning to the half's left margin.
  if (job.bareLineFeeds && !sendCommand(channels, "&k2G")) return false;
  return true;
}

bool selectHalf(ChannelTable& channels, int macro) {
  // Executing (not calling) the macro keeps its margins in force afterwards.
  return send(channels, TextValue(macroPrefix) + numberText(macro) + "y2X");
}

bool resetPrinter(ChannelTable& channels) { return sendCommand(channels, "E"); }

}  // namespace folix
