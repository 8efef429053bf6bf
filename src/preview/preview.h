// folix-preview: reads a Folix printer stream as a PCL 5 printer would and draws its sides into a PDF or PNGs.
//
// The stream is read twice: once to check all of it and count its sides, so
// that a stream it refuses leaves no file behind, and once to draw each side
// as it ends, on as many threads as there are processors.
#pragma once

#include <string>

#include "preview/pcl_interpreter.h"
#include "preview/side_renderer.h"

namespace folix::preview {

struct PreviewRequest {
  std::string input;
  std::string output;  // the PDF; empty for defaultPdfName(input)
  std::string pngDir;  // PNGs in this folder instead of a PDF, when not empty
  DrawOptions drawing;
  ReadOptions reading;
  unsigned threads = 0;  // PNG drawing threads; 0 for one a processor
};

struct PreviewOutcome {
  int exitStatus = 0;   // 0 drawn (or nothing to draw), 1 refused or failed
  std::string summary;  // for standard output, when drawn
  std::string error;    // for standard error, when not
};

PreviewOutcome preview(const PreviewRequest& request);

}  // namespace folix::preview
