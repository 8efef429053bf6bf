// Reads a PCL 5 printer stream as a printer would and hands every physical
// side to a sink as it is ejected: each glyph with its cell and baseline.
// Only the commands a Folix booklet needs are understood; anything else, and
// any stream whose work would not stay within bounds, stops the reading with
// the place and the bytes, so a preview never shows a guess.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "preview/byte_source.h"
#include "preview/page_state.h"
#include "preview/side.h"
#include "preview/stream_fault.h"
#include "preview/summary.h"
#include "preview/symbol_sets.h"

namespace folix::preview {

// As on a PCL 5 printer, a macro run from the stream may run another, which
// may run one more: runs nest three deep. A booklet needs one.
inline constexpr int kMacroRunsDeep = 3;

struct ReadOptions {
  // The printer's own symbol set, in force after every reset until the
  // stream selects another.
  SymbolSet defaultSet = SymbolSet::pc8;
  PageLimits page;
  // All the macro runs of a stream together replay at most this many bytes:
  // a booklet replays a few kilobytes, and a stream of macros that run each
  // other many times over would take hours.
  std::size_t maxReplayBytes = std::size_t{64} << 20;
  bool keepGlyphs = true;
};

// Reads the whole of stream: every side and job goes to sink as it ends,
// including those ended before a fault. Gives the fault that stopped the
// reading, or nothing when the stream was read to its end (or could not be
// read further: stream.failed() tells).
std::optional<StreamFault> readStream(ByteSource& stream, const ReadOptions& options, SideSink& sink);

// A whole stream in memory, for tests and small streams.
struct Job {
  bool duplex = false;
  std::vector<Side> sides;
  std::vector<TextFrame> frames;
};

struct Preview {
  std::vector<Job> jobs;
};

struct Interpretation {
  Preview preview;  // complete when fault is empty
  std::optional<StreamFault> fault;
};

Interpretation interpretStream(std::string_view stream, const ReadOptions& options);
Interpretation interpretStream(std::string_view stream, SymbolSet defaultSet);

Summary summarize(const Preview& preview);

}  // namespace folix::preview
