// folix-preview: draws the sides of a Folix printer stream into a PDF or PNGs.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "preview/pcl_interpreter.h"
#include "preview/side_renderer.h"

namespace {

using folix::preview::SymbolSet;

constexpr const char* kUsage = "Usage: folix-preview [OPTIONS] BOOKLET.prn [OUT.pdf]\n";

constexpr const char* kHelp =
    "Draws every physical side of a Folix printer stream as it will print: one\n"
    "PDF page per side, in the order the printer takes them, on the stream's\n"
    "paper. OUT.pdf defaults to BOOKLET.prn with its extension changed to .pdf.\n"
    "\n"
    "Options:\n"
    "  --png DIR         one PNG per side in DIR (side-001.png, ...) instead of a PDF\n"
    "  --dpi N           resolution of the PNGs (default 150)\n"
    "  --guides          draw the fold and the frames of the text in a light colour\n"
    "  --symbol-set SET  the printer's own symbol set, for text before the stream\n"
    "                    selects one: pc8 (default) or roman8\n"
    "  --font FAMILY     fixed-pitch font found through fontconfig\n"
    "                    (default DejaVu Sans Mono)\n"
    "  --help            this text\n"
    "\n"
    "Standard output gets one line: the sides, the sheets and the passes. A job\n"
    "runs from one printer reset to the next. A duplex job is one pass; a simplex\n"
    "job of two sides or more is a booklet in two passes, the second half of its\n"
    "sides printed on the backs of the first after the stack is reinserted. Two\n"
    "sides make a sheet.\n"
    "\n"
    "Exit status: 0 when the sides are drawn; 1 when the stream holds something\n"
    "this previewer does not know (its byte offset and bytes are named), or a\n"
    "file cannot be read or written; 2 for a wrong command line.\n";

struct Arguments {
  std::string input;
  std::string output;
  std::string pngDir;
  bool guides = false;
  double dpi = 150;
  std::string font = "DejaVu Sans Mono";
  SymbolSet symbolSet = SymbolSet::pc8;
};

int usageError(const std::string& message) {
  std::cerr << "folix-preview: " << message << "\n" << kUsage << "Try 'folix-preview --help'.\n";
  return 2;
}

int failure(const std::string& message) {
  std::cerr << "folix-preview: " << message << "\n";
  return 1;
}

std::string defaultOutput(const std::string& input) {
  const std::size_t slash = input.find_last_of('/');
  const std::size_t dot = input.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? input.substr(0, dot) : input) + ".pdf";
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto valueOf = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << "\n" << kHelp;
      return 0;
    } else if (arg == "--guides") {
      args.guides = true;
    } else if (arg == "--png") {
      if (!valueOf(args.pngDir) || args.pngDir.empty()) return usageError("--png needs a folder");
    } else if (arg == "--font") {
      if (!valueOf(args.font) || args.font.empty()) return usageError("--font needs a font family");
    } else if (arg == "--dpi") {
      std::string text;
      if (!valueOf(text)) return usageError("--dpi needs a number");
      char* end = nullptr;
      args.dpi = std::strtod(text.c_str(), &end);
      if (end == text.c_str() || *end != '\0' || !(args.dpi >= 10 && args.dpi <= 1200)) {
        return usageError("--dpi takes a number from 10 to 1200");
      }
    } else if (arg == "--symbol-set") {
      std::string set;
      if (!valueOf(set)) return usageError("--symbol-set needs pc8 or roman8");
      if (set == "pc8") {
        args.symbolSet = SymbolSet::pc8;
      } else if (set == "roman8") {
        args.symbolSet = SymbolSet::roman8;
      } else {
        return usageError("--symbol-set takes pc8 or roman8, not " + set);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option " + arg);
    } else {
      names.push_back(arg);
    }
  }
  if (names.empty()) return usageError("no printer stream named");
  if (names.size() > 2) return usageError("too many file names");
  if (names.size() == 2 && !args.pngDir.empty())
    return usageError("--png writes PNGs instead of OUT.pdf: give one of them");
  args.input = names[0];
  args.output = names.size() == 2 ? names[1] : defaultOutput(args.input);

  std::ifstream in(args.input, std::ios::binary);
  if (!in) return failure("cannot read " + args.input + ": " + std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return failure("cannot read " + args.input);
  const std::string stream = content.str();

  const folix::preview::Interpretation result = folix::preview::interpretStream(stream, args.symbolSet);
  if (result.fault) return failure(args.input + ": stopped at " + folix::preview::describe(*result.fault));

  const folix::preview::Summary summary = folix::preview::summarize(result.preview);
  const std::string line = count(summary.sides, "side", "sides") + ", " + count(summary.sheets, "sheet", "sheets") +
                           ", " + count(summary.passes, "pass", "passes");
  if (summary.sides == 0) {
    std::cout << line << ": nothing to draw, no file written\n";
    return 0;
  }

  folix::preview::DrawOptions options;
  options.fontFamily = args.font;
  options.guides = args.guides;
  options.dpi = args.dpi;
  options.title = args.input;
  if (!args.pngDir.empty()) {
    if (::mkdir(args.pngDir.c_str(), 0777) != 0 && errno != EEXIST) {
      return failure("cannot make the folder " + args.pngDir + ": " + std::strerror(errno));
    }
    std::vector<std::string> written;
    if (auto bad = folix::preview::writePngs(result.preview, args.pngDir, options, written)) return failure(*bad);
    std::cout << args.pngDir << ": " << line << "\n";
    return 0;
  }
  if (args.output == args.input || sameFile(args.output, args.input)) {
    return failure("the output " + args.output + " is the input itself; name another output");
  }
  if (auto bad = folix::preview::writePdf(result.preview, args.output, options)) return failure(*bad);
  std::cout << args.output << ": " << line << "\n";
  return 0;
}
