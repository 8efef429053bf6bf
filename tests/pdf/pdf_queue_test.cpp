// Whole jobs through the binary to the queues of a private scheduler with
// cups-filters: a printer that takes PDF and not PCL gets PDF jobs with the
// sides, scaling and paper they need; a printer that takes PCL still gets
// the PCL stream as it always did; one that takes neither, or one side only
// for /X, is refused before any job.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "poppler_readback.h"
#include "run_binary.h"
#include "support/cups_server.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "transcript.h"

namespace folix::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kCompleted = 9;
const std::vector<std::string> kTicket = {"document-format", "sides", "print-scaling", "media"};

// Ten pages ended by form feeds: a booklet of 12 pages, 3 sheets.
std::string tenPages() {
  std::string text;
  for (int page = 1; page <= 10; ++page) text += "page" + std::to_string(page) + " of the queue test\r\n\f";
  return text;
}

// The status row of a PDF job as the run leaves it: "PDF" in the columns
// between the gauge and the page status.
std::string pdfPrintingLine(int page) {
  return "Printing      " + utf8Gauge() + "     PDF" + std::string(17, ' ') + "Page: " + std::to_string(page) + "\n";
}

std::string prompted(const std::string& answer) {
  return kBanner + "\nEnter alternate output file: " + answer + "\n\n" + kAnalysis;
}

// A PPD of a printer that takes text only: no filter makes text of PCL or
// of PDF.
constexpr const char* kTextPpd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEXT.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Text)\"\n"
    "*ModelName: \"Text Printer\"\n*ShortNickName: \"Text Printer\"\n*NickName: \"Text Printer\"\n"
    "*1284DeviceID: \"MFG:Test;MDL:Text;CMD:TXT;\"\n*cupsFilter: \"text/plain 0 -\"\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n*PageSize Letter: \"\"\n*CloseUI: *PageSize\n"
    "*DefaultImageableArea: Letter\n*ImageableArea Letter: \"0 0 612 792\"\n*DefaultPaperDimension: Letter\n"
    "*PaperDimension Letter: \"612 792\"\n";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scheduler with the filters of cups-filters and four queues: "office"
// (the Generic PDF Printer), "simplex" (the same without its duplex unit),
// "both" (the same with a device ID that lists PCL too) and "text" (text
// only).
class PdfQueueJob : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = CupsServer::filterObstacle(); !why.empty()) GTEST_SKIP() << why;
    server.emplace(true);
    ASSERT_TRUE(server->started()) << server->failure();
    server->pointHere(env);
    env.set("PAPERSIZE", "letter");
    std::string simplexPpd;
    bool skipping = false;
    std::istringstream lines(readAll(kGenericPdfPpd));
    for (std::string line; std::getline(lines, line);) {
      // The Duplex option's lines go, and with them two-sided printing.
      if (line.rfind("*JCLOpenUI *Duplex", 0) == 0) skipping = true;
      if (!skipping) simplexPpd += line + "\n";
      if (line.rfind("*JCLCloseUI: *Duplex", 0) == 0) skipping = false;
    }
    ASSERT_NE(simplexPpd.find("*ModelName"), std::string::npos);
    ASSERT_EQ(simplexPpd.find("DuplexTumble"), std::string::npos);
    ASSERT_TRUE(server->addQueueWithPpd("office", kGenericPdfPpd)) << server->failure();
    ASSERT_TRUE(server->addQueueWithPpd("simplex", dir.write("simplex.ppd", simplexPpd))) << server->failure();
    ASSERT_TRUE(server->addQueueWithPpd("text", dir.write("text.ppd", kTextPpd))) << server->failure();
    std::string bothPpd = readAll(kGenericPdfPpd);
    const std::string pdfOnly = "CMD:PJL,PDF;";
    bothPpd.replace(bothPpd.find(pdfOnly), pdfOnly.size(), "CMD:PJL,PCL,PDF;");
    ASSERT_TRUE(server->addQueueWithPpd("both", dir.write("both.ppd", bothPpd))) << server->failure();
    dir.write("notes.txt", tenPages());
  }

  // The first word of each half, left / right, of each page of the PDF
  // that job id was sent.
  std::vector<std::string> halvesOf(int id) {
    const std::string bytes = server->jobDocument(id);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u) << "no PDF in job " << id;
    std::string error;
    const std::vector<PdfPage> pages = readWords(dir.write("job.pdf", bytes), &error);
    EXPECT_EQ(error, "");
    std::vector<std::string> halves;
    for (const PdfPage& page : pages) {
      std::string left = "-", right = "-";
      for (const PdfWord& word : page.words) {
        std::string& half = word.xMin > page.width / 2 ? right : left;
        if (half == "-") half = word.text;
      }
      halves.push_back(left + "/" + right);
    }
    return halves;
  }

  // The page numbers of each page of the PDF that job id was sent, left /
  // right by where they stand, "^" after one in the page's lower half.
  std::vector<std::string> placed(int id) {
    std::string error;
    const std::vector<PdfPage> pages = readWords(dir.write("job.pdf", server->jobDocument(id)), &error);
    EXPECT_EQ(error, "");
    std::vector<std::string> sides;
    for (const PdfPage& page : pages) {
      std::string left = "-", right = "-";
      for (const PdfWord& word : page.words) {
        if (word.text.rfind("page", 0) != 0) continue;
        (word.xMin > page.width / 2 ? right : left) = word.text + (word.yMin > page.height / 2 ? "^" : "");
      }
      sides.push_back(left + "/" + right);
    }
    return sides;
  }

  std::optional<CupsServer> server;
  ScopedEnvironment env;
  TempDir dir;
};

TEST_F(PdfQueueJob, DuplexIsOnePdfJobOnTheShortEdge) {
  const BinaryRun run = runFolix({"notes.txt", "/A", "/X"}, "lp:office\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, prompted("lp:office") + pdfPrintingLine(6) + "\nPrinting completed\n");
  EXPECT_EQ(server->capturedJobs("office"), 1);
  EXPECT_EQ(server->jobState(1), kCompleted);
  EXPECT_EQ(server->jobAttributes(1, kTicket),
            (std::map<std::string, std::string>{{"document-format", "application/pdf"},
                                                {"sides", "two-sided-short-edge"},
                                                {"print-scaling", "none"},
                                                {"media", "na_letter_8.5x11in"}}));
  // The printer is told to turn the sheets on the short edge.
  const std::string job = server->jobBytes("office", 1);
  EXPECT_NE(job.find("@PJL SET DUPLEX=ON"), std::string::npos);
  EXPECT_NE(job.find("@PJL SET BINDING=SHORTEDGE"), std::string::npos);
  // Sheet by sheet, outer side then inner side: 12/1, 2/11, 10/3, 4/9,
  // 8/5, 6/7, the pages 11 and 12 blank.
  EXPECT_EQ(halvesOf(1), (std::vector<std::string>{"-/page1", "page2/-", "page10/page3", "page4/page9", "page8/page5",
                                                   "page6/page7"}));
}

TEST_F(PdfQueueJob, TwoPassesAreTwoOneSidedJobsThePromptAfterTheFirstPrinted) {
  env.set("PAPERSIZE", "a4");
  server->setMode("office", BackendMode::wait);
  FolixProcess folix({"notes.txt", "/A"}, dir.path());
  ASSERT_TRUE(folix.started());
  folix.type("lp:office\n");
  ASSERT_TRUE(server->backendStarted("office", 1));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(folix.running());
  EXPECT_EQ(folix.output().find("Reinsert"), std::string::npos) << "the prompt before the first job printed";
  server->release("office");
  ASSERT_TRUE(folix.waitForOutputEnding("Reinsert paper & press Enter\n", 30)) << folix.output();
  EXPECT_EQ(server->jobState(1), kCompleted);
  EXPECT_EQ(server->jobState(2), 0) << "a second job before Enter";
  folix.type("\n");
  const BinaryRun run = folix.finish(30);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, prompted("lp:office") + kReinsertLine + pdfPrintingLine(2) + "\nPrinting completed\n");
  for (const int id : {1, 2}) {
    EXPECT_EQ(server->jobAttributes(id, kTicket),
              (std::map<std::string, std::string>{{"document-format", "application/pdf"},
                                                  {"sides", "one-sided"},
                                                  {"print-scaling", "none"},
                                                  {"media", "iso_a4_210x297mm"}}))
        << "job " << id;
  }
  // The outer sides, then the inner ones from the last sheet back.
  EXPECT_EQ(halvesOf(1), (std::vector<std::string>{"-/page1", "page10/page3", "page8/page5"}));
  EXPECT_EQ(halvesOf(2), (std::vector<std::string>{"page6/page7", "page4/page9", "page2/-"}));
  EXPECT_NE(server->jobBytes("office", 2).find("@PJL SET DUPLEX=OFF"), std::string::npos);
}

// The second job of a two-pass PDF booklet in the order --second-pass
// gives, and with --turn-back each page turned half round: a page's words
// then stand on the other half and low on the page ("^").
TEST_F(PdfQueueJob, TheSecondPassInItsOrderAndTurn) {
  using Sides = std::vector<std::string>;
  const struct {
    int pages;
    std::vector<std::string> options;
    Sides first, second;
  } cases[] = {
      {4, {"--turn-back"}, {"page4/page1"}, {"page3^/page2^"}},
      {8, {}, {"page8/page1", "page6/page3"}, {"page4/page5", "page2/page7"}},
      {8, {"--second-pass=forward"}, {"page8/page1", "page6/page3"}, {"page2/page7", "page4/page5"}},
      {12,
       {"--second-pass=forward", "--turn-back"},
       {"page12/page1", "page10/page3", "page8/page5"},
       {"page11^/page2^", "page9^/page4^", "page7^/page6^"}},
      // In sections the rule holds for the sheets of the whole job.
      {12,
       {"/B2", "--second-pass=forward"},
       {"page8/page1", "page6/page3", "page12/page9"},
       {"page2/page7", "page4/page5", "page10/page11"}},
      {12,
       {"/B2", "--turn-back"},
       {"page8/page1", "page6/page3", "page12/page9"},
       {"page11^/page10^", "page5^/page4^", "page7^/page2^"}},
  };
  int job = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pages << " pages, " << c.options.size() << " options");
    std::string text;
    for (int page = 1; page <= c.pages; ++page) text += "page" + std::to_string(page) + " of the queue test\r\n\f";
    dir.write("pages.txt", text);
    std::vector<std::string> args = {"pages.txt", "/A"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const BinaryRun run = runFolix(args, "lp:office\n\n", dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(server->capturedJobs("office"), job + 2);
    EXPECT_EQ(placed(job + 1), c.first);
    EXPECT_EQ(placed(job + 2), c.second);
    job += 2;
  }
}

TEST_F(PdfQueueJob, QueuesThatCannotPrintTheJobAreRefusedBeforeAnyJob) {
  const struct {
    std::vector<std::string> options;
    const char* queue;
    const char* reason;
  } cases[] = {
      {{"/X"}, "simplex", "Queue simplex prints on one side only: print without /X"},
      {{"/X"}, "text", "Queue text does not take PCL: Text Printer has MFG:Test;MDL:Text;CMD:TXT;"},
      {{"--language=pdf"}, "text", "Queue text does not take PDF: Text Printer has no application/pdf"},
      {{"--language=pcl"},
       "office",
       "Queue office does not take PCL: Generic PDF Printer has MFG:Generic;CMD:PJL,PDF;MDL:PDF Printer;CLS:PRINTER;"
       "DES:Generic PDF Printer;DRV:DPDF,R1,M0;"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"notes.txt", "/A"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string answer = std::string("lp:") + c.queue;
    const BinaryRun run = runFolix(args, answer + "\n", dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.queue;
    EXPECT_EQ(run.output, prompted(answer) + errorReport(std::string("Error number 68 \n") + c.reason)) << c.queue;
  }
  EXPECT_EQ(server->jobState(1), 0) << "a job was created";
  // Without /X the one-sided queue prints.
  const BinaryRun simplex = runFolix({"notes.txt", "/A"}, "lp:simplex\n\n", dir.path());
  EXPECT_EQ(simplex.exitCode, 0) << simplex.output;
  EXPECT_EQ(server->capturedJobs("simplex"), 2);
}

TEST_F(PdfQueueJob, APrinterThatTakesPclStillGetsTheSameStream) {
  const BinaryRun saved = runFolix({"notes.txt", "/A", "/X", "/P"}, "saved.prn\n", dir.path());
  ASSERT_EQ(saved.exitCode, 0);
  const BinaryRun run = runFolix({"notes.txt", "/A", "/X", "/P"}, "lp:both\n", dir.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, prompted("lp:both") + printingLine(6) + "\nPrinting completed\n");
  EXPECT_EQ(server->jobBytes("both", 1), dir.read("saved.prn"));
  EXPECT_EQ(server->jobAttributes(1, {"document-format"}).at("document-format"), "application/vnd.cups-raw");

  // Unless PDF is asked for.
  const BinaryRun pdf = runFolix({"notes.txt", "/A", "/X", "--language=pdf"}, "lp:both\n", dir.path());
  EXPECT_EQ(pdf.exitCode, 0) << pdf.output;
  EXPECT_EQ(
      server->jobAttributes(2, {"document-format", "sides"}),
      (std::map<std::string, std::string>{{"document-format", "application/pdf"}, {"sides", "two-sided-short-edge"}}));
  EXPECT_EQ(server->jobDocument(2).rfind("%PDF-", 0), 0u);
}

}  // namespace
}  // namespace folix::testing
