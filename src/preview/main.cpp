// folix-preview: draws the sides of a Folix printer stream into a PDF or PNGs.
#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "preview/preview.h"

namespace {

using folix::preview::SymbolSet;

constexpr const char* kUsage = "Usage: folix-preview [OPTIONS] BOOKLET.prn [OUT.pdf]\n";

constexpr const char* kHelp =
    "Draws every physical side of a Folix printer stream as it will print: one\n"
    "PDF page per side, in the order the printer takes them, on the stream's\n"
    "paper. OUT.pdf defaults to the base name of BOOKLET.prn with its extension\n"
    "changed to .pdf, in the working folder.\n"
    "\n"
    "Options:\n"
    "  -p, --png DIR         one PNG per side in DIR (side-001.png, ...), no PDF\n"
    "  -d, --dpi N           resolution of the PNGs (default 150)\n"
    "  -c, --color           PNGs in RGB colour instead of 8-bit gray\n"
    "  -g, --guides          the fold and the frames of the text in a light colour\n"
    "  -s, --symbol-set SET  the printer's own symbol set, for text before the\n"
    "                        stream selects one: pc8 (default) or roman8\n"
    "  -f, --font FAMILY     fixed-pitch font found through fontconfig\n"
    "                        (default DejaVu Sans Mono)\n"
    "  -m, --max-sides N     refuse a stream of more than N sides (default 10000)\n"
    "  -t, --threads N       draw the PNGs on N threads (default: one a processor)\n"
    "  -h, --help            this text\n"
    "  -V, --version         the version\n"
    "\n"
    "Standard output gets one line: the sides, the sheets and the passes. A job\n"
    "runs from one printer reset to the next. A duplex job is one pass, two sides\n"
    "a sheet. A simplex job of an even number of sides is a booklet in two passes,\n"
    "the second half of its sides printed on the backs of the first after the\n"
    "stack is reinserted; one of an odd number is a single pass, a side a sheet.\n"
    "\n"
    "Exit status: 0 when the sides are drawn; 1 when the stream holds something\n"
    "this previewer does not know or would take too much to draw (its byte offset\n"
    "and first bytes are named, and no file is written), or a file cannot be read\n"
    "or written; 2 for a wrong command line.\n";

struct Arguments {
  folix::preview::PreviewRequest request;
  bool help = false;
  bool version = false;
};

struct OptionText {
  int value;
  const char* name;
  const char* needs;  // what a missing value should have been
};

constexpr OptionText kNeeds[] = {
    {'p', "--png", "a folder"},       {'d', "--dpi", "a number"},       {'s', "--symbol-set", "pc8 or roman8"},
    {'f', "--font", "a font family"}, {'m', "--max-sides", "a number"}, {'t', "--threads", "a number"},
};

const OptionText* optionText(int value) {
  for (const OptionText& option : kNeeds) {
    if (option.value == value) return &option;
  }
  return nullptr;
}

// A whole or decimal number, all of text, within [low, high].
std::optional<double> numberIn(const char* text, double low, double high) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(value >= low && value <= high)) return std::nullopt;
  return value;
}

// The error text of a wrong command line, or nothing.
std::optional<std::string> parse(int argc, char** argv, Arguments& args) {
  static const option kLong[] = {
      {"png", required_argument, nullptr, 'p'},
      {"dpi", required_argument, nullptr, 'd'},
      {"color", no_argument, nullptr, 'c'},
      {"guides", no_argument, nullptr, 'g'},
      {"symbol-set", required_argument, nullptr, 's'},
      {"font", required_argument, nullptr, 'f'},
      {"max-sides", required_argument, nullptr, 'm'},
      {"threads", required_argument, nullptr, 't'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  folix::preview::PreviewRequest& request = args.request;
  opterr = 0;
  for (;;) {
    const int c = getopt_long(argc, argv, ":p:d:cgs:f:m:t:hV", kLong, nullptr);
    if (c == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    const OptionText* text = optionText(c == ':' || c == '?' ? optopt : c);
    switch (c) {
      case ':':
        if (text == nullptr) return "an option needs a value";
        return std::string(text->name) + " needs " + text->needs;
      case '?': {
        const std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        if (optopt != 0 && given.starts_with("--")) return given.substr(0, given.find('=')) + " takes no value";
        if (optopt != 0) return "unknown option -" + std::string(1, static_cast<char>(optopt));
        return "unknown option " + given.substr(0, given.find('='));
      }
      case 'h': args.help = true; break;
      case 'V': args.version = true; break;
      case 'g': request.drawing.guides = true; break;
      case 'c': request.drawing.color = true; break;
      case 'p':
        if (value.empty()) return "--png needs a folder";
        request.pngDir = value;
        break;
      case 'f':
        if (value.empty()) return "--font needs a font family";
        request.drawing.fontFamily = value;
        break;
      case 'd': {
        const auto dpi = numberIn(optarg, 10, 1200);
        if (!dpi) return "--dpi takes a number from 10 to 1200";
        request.drawing.dpi = *dpi;
        break;
      }
      case 'm': {
        const auto sides = numberIn(optarg, 1, 1e9);
        if (!sides || std::floor(*sides) != *sides) return "--max-sides takes a whole number from 1 to 1000000000";
        request.reading.page.maxSides = static_cast<std::size_t>(*sides);
        break;
      }
      case 't': {
        const auto threads = numberIn(optarg, 1, 1024);
        if (!threads || std::floor(*threads) != *threads) return "--threads takes a whole number from 1 to 1024";
        request.threads = static_cast<unsigned>(*threads);
        break;
      }
      case 's':
        if (value == "pc8") {
          request.reading.defaultSet = SymbolSet::pc8;
        } else if (value == "roman8") {
          request.reading.defaultSet = SymbolSet::roman8;
        } else {
          return "--symbol-set takes pc8 or roman8, not " + value;
        }
        break;
      default: return "unknown option";
    }
  }
  if (args.help || args.version) return std::nullopt;
  const std::vector<std::string> names(argv + optind, argv + argc);
  if (names.empty()) return "no printer stream named";
  if (names.size() > 2) return "too many file names";
  if (names.size() == 2 && !request.pngDir.empty()) return "--png writes PNGs instead of OUT.pdf: give one of them";
  request.input = names[0];
  if (names.size() == 2) request.output = names[1];
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (const auto wrong = parse(argc, argv, args)) {
    std::cerr << "folix-preview: " << *wrong << "\n" << kUsage << "Try 'folix-preview --help'.\n";
    return 2;
  }
  if (args.help) {
    std::cout << kUsage << "\n" << kHelp;
    return 0;
  }
  if (args.version) {
    std::cout << "folix-preview " FOLIX_VERSION "\n";
    return 0;
  }
  const folix::preview::PreviewOutcome outcome = folix::preview::preview(args.request);
  if (!outcome.summary.empty()) std::cout << outcome.summary << "\n";
  if (!outcome.error.empty()) std::cerr << "folix-preview: " << outcome.error << "\n";
  return outcome.exitStatus;
}
