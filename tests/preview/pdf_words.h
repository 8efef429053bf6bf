// Runs programs for the preview tests and reads a PDF back through
// poppler's pdftotext -bbox: the words of each page with their boxes.
#pragma once

#include <string>
#include <vector>

namespace folix::testing {

struct ProgramRun {
  int exitCode = -1;  // -1 when it did not exit normally or could not start
  std::string out;
  std::string err;
};

// Runs argv[0] (a path or a name looked up in PATH) in folder, with
// /dev/null as its input; killed after timeoutSeconds.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& folder, int timeoutSeconds = 120);

// Lengths in points, from the page's top left corner, as pdftotext gives them.
struct PdfWord {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};

struct PdfPage {
  double width = 0, height = 0;
  std::vector<PdfWord> words;
};

// The pages of the PDF at path; empty when pdftotext fails (the reason
// goes to error).
std::vector<PdfPage> readPdfWords(const std::string& path, std::string& error);

}  // namespace folix::testing
