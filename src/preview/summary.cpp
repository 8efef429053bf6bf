#include "preview/summary.h"

namespace folix::preview {

namespace {

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Summary summarize(const std::vector<JobShape>& jobs) {
  Summary summary;
  for (const JobShape& job : jobs) {
    summary.sides += job.sides;
    if (job.duplex) {
      summary.sheets += (job.sides + 1) / 2;
      summary.passes += 1;
    } else if (job.sides % 2 == 0) {
      summary.sheets += job.sides / 2;
      summary.passes += 2;
    } else {
      summary.sheets += job.sides;
      summary.passes += 1;
    }
  }
  return summary;
}

std::string summaryLine(const Summary& summary) {
  return count(summary.sides, "side", "sides") + ", " + count(summary.sheets, "sheet", "sheets") + ", " +
         count(summary.passes, "pass", "passes");
}

}  // namespace folix::preview
