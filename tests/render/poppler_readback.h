// Reads back what a PDF holds through poppler's tools: the words of each
// page with their boxes (pdftotext -bbox), the fonts (pdffonts), the
// metadata (pdfinfo).
#pragma once

#include <string>
#include <vector>

namespace folix::testing {

struct ToolRun {
  int exitCode = -1;  // -1 when it did not exit normally or could not start
  std::string out;    // standard output and standard error together
};

// Runs argv[0], looked up in PATH, with /dev/null as its input; killed
// after 60 s, so that a hang fails the test instead of stopping the suite.
ToolRun runTool(const std::vector<std::string>& argv);

// Lengths in points from the page's top left corner, as pdftotext gives them.
struct PdfWord {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};

struct PdfPage {
  double width = 0, height = 0;
  std::vector<PdfWord> words;
};

// The pages of the PDF at path; empty, with the reason in *error, when
// pdftotext fails.
std::vector<PdfPage> readWords(const std::string& path, std::string* error);

struct PdfFont {
  std::string name, type;
  bool embedded = false, subset = false;
};

// The fonts that pdffonts lists for pages first to last of path.
std::vector<PdfFont> readFonts(const std::string& path, int first, int last, std::string* error);

// The value of one pdfinfo line ("Title", "Creator", "Pages"), or "" when
// there is none.
std::string readInfo(const std::string& path, const std::string& key);

}  // namespace folix::testing
