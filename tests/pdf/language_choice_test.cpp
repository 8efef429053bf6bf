// Which language a job speaks: a file by its name, a queue by its printer
// (PCL where it takes PCL, else PDF where it takes PDF, else refused), and
// always the one the user chose when that can print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/language_choice.h"

namespace folix::testing {
namespace {

// Checks the choice of print language with two tables of cases, one for files and one for queues.
// The queue test builds its QueueState values with queue(), and its loop passes each row's queue
// to languageForQueue with the wanted language and duplex setting. Kind, status and ticket are
// compared, and last the check left in the result is called on the same queue. Refused rows go
// through the same comparisons, so their kind and ticket must be filled in too.
TEST(LanguageChoice, AFileByItsName) {
  // With no language chosen, the end of the name decides, case and trailing blanks aside:
  // "docs/notes.pdf.prn" gives PCL, and so does "pdf", which has no dot.
  const struct {
    const char* name;
    LanguageChoice chosen;
    PrinterKind kind;
  } cases[] = {
      {"booklet.pdf", LanguageChoice::automatic, PrinterKind::pdf},
      {"Booklet.PDF  ", LanguageChoice::automatic, PrinterKind::pdf},
      {"docs/notes.pdf.prn", LanguageChoice::automatic, PrinterKind::pcl5},
      {"pdf", LanguageChoice::automatic, PrinterKind::pcl5},
      {".pdf", LanguageChoice::automatic, PrinterKind::pdf},
      {"LPT1", LanguageChoice::automatic, PrinterKind::pcl5},
      {"LPT1", LanguageChoice::pdf, PrinterKind::pdf},
      {"booklet.prn", LanguageChoice::pdf, PrinterKind::pdf},
      {"booklet.pdf", LanguageChoice::pcl5, PrinterKind::pcl5},
  };
  for (const auto& c : cases) EXPECT_EQ(languageForFile(c.name, c.chosen), c.kind) << c.name;
}

// The lists are taken by value, so one format list can serve several queues. Leaving out sides
// gives a queue that prints on one side only.
QueueState queue(const std::string& makeAndModel, const std::string& deviceId, std::vector<std::string> formats,
                 std::vector<std::string> sides = {"one-sided"}) {
  QueueState state;
  state.acceptingJobs = true;
  state.makeAndModel = makeAndModel;
  state.deviceId = deviceId;
  state.documentFormats = std::move(formats);
  state.sides = std::move(sides);
  return state;
}

TEST(LanguageChoice, AQueueByItsPrinter) {
  const std::vector<std::string> everything = {"application/octet-stream", "application/pdf", "application/postscript"};
  const std::vector<std::string> pdf = {"application/pdf", "application/vnd.cups-pdf"};
  const std::vector<std::string> text = {"application/octet-stream", "text/plain"};
  const std::vector<std::string> bothSides = {"one-sided", "two-sided-long-edge", "two-sided-short-edge"};
  const QueueState raw = queue("Local Raw Printer", "", everything);
  const QueueState pdfPrinter = queue("Generic PDF Printer", "MFG:Generic;CMD:PJL,PDF;", pdf, bothSides);
  const QueueState pdfOneSided = queue("Generic PDF Printer", "MFG:Generic;CMD:PJL,PDF;", pdf);
  const QueueState both = queue("Office", "MFG:HP;CMD:PJL,PCL,PDF;", pdf, bothSides);
  // CMD entries have to be compared whole: PCLXL begins with PCL, yet this queue must come out as
  // PDF.
  const QueueState pcl6 = queue("Office", "CMD:PCLXL,PDF;", pdf, bothSides);
  const QueueState silentDriver = queue("Some Driver", "", pdf, bothSides);
  // With no device ID, a queue without application/pdf still gets PCL. textOnly has the same
  // formats, but its CMD names only TXT, so it is refused.
  const QueueState silentTextDriver = queue("Text Driver", "", text);
  const QueueState textOnly = queue("Text Printer", "MFG:Test;CMD:TXT;", text);
  const struct {
    const char* what;
    // Refers to a queue above without copying it, so several rows can share one.
    const QueueState& state;
    LanguageChoice chosen;
    bool duplex;
    PrinterKind kind;
    std::string refusal;  // empty: none
  } cases[] = {
      {"a raw queue", raw, LanguageChoice::automatic, true, PrinterKind::pcl5, ""},
      {"a raw queue asked for PDF", raw, LanguageChoice::pdf, false, PrinterKind::pdf, ""},
      {"a PDF printer", pdfPrinter, LanguageChoice::automatic, true, PrinterKind::pdf, ""},
      {"a PDF printer asked for PCL", pdfPrinter, LanguageChoice::pcl5, false, PrinterKind::pcl5,
       "Queue q does not take PCL: Generic PDF Printer has MFG:Generic;CMD:PJL,PDF;"},
      {"a PDF printer on one side, with /X", pdfOneSided, LanguageChoice::automatic, true, PrinterKind::pdf,
       "Queue q prints on one side only: print without /X"},
      {"a PDF printer on one side, without /X", pdfOneSided, LanguageChoice::automatic, false, PrinterKind::pdf, ""},
      {"a printer that takes both", both, LanguageChoice::automatic, true, PrinterKind::pcl5, ""},
      {"a printer that takes both, asked for PDF", both, LanguageChoice::pdf, true, PrinterKind::pdf, ""},
      {"PCL XL is no PCL 5", pcl6, LanguageChoice::automatic, true, PrinterKind::pdf, ""},
      {"a driver that says nothing of PCL", silentDriver, LanguageChoice::automatic, false, PrinterKind::pdf, ""},
      {"nor takes PDF: PCL as before", silentTextDriver, LanguageChoice::automatic, false, PrinterKind::pcl5, ""},
      {"a printer of neither", textOnly, LanguageChoice::automatic, false, PrinterKind::pcl5,
       "Queue q does not take PCL: Text Printer has MFG:Test;CMD:TXT;"},
      {"a printer of neither asked for PDF", textOnly, LanguageChoice::pdf, false, PrinterKind::pdf,
       "Queue q does not take PDF: Text Printer has no application/pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JobOptions options;
    options.language = c.chosen;
    options.duplex = c.duplex;
    // Made anew for each case, so that a kind, ticket or check from the row before cannot satisfy
    // this one.
    QueueLanguage language;
    const Status status = languageForQueue("q", c.state, options, PaperSize::a4, language);
    EXPECT_EQ(language.kind, c.kind);
    EXPECT_EQ(status.words(), c.refusal);
    EXPECT_EQ(status.ok(), c.refusal.empty());
    if (!c.refusal.empty()) {
      EXPECT_EQ(status.number(), ErrorNumber::deviceUnavailable);
    }
    if (c.kind == PrinterKind::pcl5) {
      // Holds with duplex on as well: the ticket for PCL carries no sides.
      EXPECT_EQ(language.ticket.documentFormat, "application/vnd.cups-raw");
      EXPECT_TRUE(language.ticket.attributes.empty());
    } else {
      EXPECT_EQ(language.ticket.documentFormat, "application/pdf");
      // Compared as a list, so the order counts as well as the values. The one-sided queue asked
      // for duplex is refused, yet its ticket still says two-sided-short-edge, because sides
      // follows the option and not the queue.
      const std::vector<std::pair<std::string, std::string>> attributes = {
          {"sides", c.duplex ? "two-sided-short-edge" : "one-sided"},
          {"print-scaling", "none"},
          {"media", "iso_a4_210x297mm"}};
      EXPECT_EQ(language.ticket.attributes, attributes);
    }
    // The check before a later pass says the same of the same queue.
    ASSERT_TRUE(language.check);
    EXPECT_EQ(language.check("q", c.state), status);
  }
}

}  // namespace
}  // namespace folix::testing
