#include "printer/language_choice.h"

#include <algorithm>

#include "printer/pcl5_writer.h"
#include "text/text_value.h"

namespace folix {

namespace {

constexpr std::string_view kPdfFormat = "application/pdf";
constexpr std::string_view kShortEdge = "two-sided-short-edge";
// What CUPS calls a queue without a driver.
constexpr std::string_view kRawQueue = "Local Raw Printer";

bool holds(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

Status refused(std::string words) {
  return Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel, std::move(words));
}

// The PWG name of the paper that a side of the layout is.
std::string mediaOf(PaperSize paper) { return paper == PaperSize::a4 ? "iso_a4_210x297mm" : "na_letter_8.5x11in"; }

Status pdfCheck(const std::string& queue, const QueueState& state, bool duplex) {
  if (!holds(state.documentFormats, kPdfFormat)) {
    std::string printer = state.makeAndModel.empty() ? std::string("its printer") : state.makeAndModel;
    return refused("Queue " + queue + " does not take PDF: " + printer + " has no application/pdf");
  }
  if (duplex && !holds(state.sides, kShortEdge)) {
    return refused("Queue " + queue + " prints on one side only: print without /X");
  }
  return {};
}

}  // namespace

PrinterKind languageForFile(std::string_view outputName, LanguageChoice chosen) {
  if (chosen != LanguageChoice::automatic) return chosen == LanguageChoice::pdf ? PrinterKind::pdf : PrinterKind::pcl5;
  const std::string name = lowerCase(trimRight(outputName));
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".pdf") == 0 ? PrinterKind::pdf : PrinterKind::pcl5;
}

Status languageForQueue(const std::string& queue, const QueueState& state, const JobOptions& options, PaperSize paper,
                        QueueLanguage& language) {
  const bool named = deviceIdCommandSets(state.deviceId).has_value();
  const bool takesPcl = !deviceIdRefusesPcl(state.deviceId);
  const bool takesPdf = holds(state.documentFormats, kPdfFormat);
  // A printer with a driver that says nothing of PCL is sent PDF, where it
  // takes it; a raw queue passes bytes to a printer no one has described.
  const bool pclFirst = named || state.makeAndModel == kRawQueue || !takesPdf;
  const bool pdf = options.language == LanguageChoice::pdf ||
                   (options.language == LanguageChoice::automatic && !(takesPcl && pclFirst) && takesPdf);
  if (!pdf) {
    language = QueueLanguage{PrinterKind::pcl5, pcl5PrinterCheck, JobTicket{}};
    return pcl5PrinterCheck(queue, state);
  }
  const bool duplex = options.duplex;
  language.kind = PrinterKind::pdf;
  language.check = [duplex](const std::string& name, const QueueState& seen) { return pdfCheck(name, seen, duplex); };
  language.ticket = JobTicket{std::string(kPdfFormat),
                              {{"sides", duplex ? std::string(kShortEdge) : std::string("one-sided")},
                               {"print-scaling", "none"},
                               {"media", mediaOf(paper)}}};
  return pdfCheck(queue, state, duplex);
}

}  // namespace folix
