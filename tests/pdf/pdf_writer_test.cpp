// The PDF writer as the print run drives it, and as the program gets it
// from its plugin: whole documents, one page a side, that reach the output
// only once finished; the text where the PCL layout puts it, in embedded
// subsets of the fonts; failures in words.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "poppler_readback.h"
#include "printed_places.h"
#include "printer/pdf_plugin.h"
#include "printer/pdf_writer.h"
#include "support/temp_dir.h"
#include "support/test_machine.h"

namespace folix::testing {
namespace {

// An output whose appends fail from a number of bytes on, as a full disk
// would.
class FillingOutput final : public Output {
 public:
  explicit FillingOutput(std::size_t room) : room_(room) {}
  Status append(std::string_view bytes) override {
    if (bytes.size() > room_) return Status(ErrorNumber::shortWrite, Operation::write, printerChannel);
    room_ -= bytes.size();
    return {};
  }
  Status flush() override { return {}; }
  Status close() override { return {}; }

 private:
  std::size_t room_;
};

PrintSetup letterSetup() {
  PrintSetup setup;
  setup.bareLineFeeds = true;
  return setup;
}

// Two sides of a booklet of four pages, as the print run sends them: the
// right half first; page 4 is blank.
Status writeBooklet(PrinterLanguage& language) {
  struct Half {
    SheetHalf half;
    const char* header;
    const char* text;
  };
  const std::vector<std::vector<Half>> sides = {
      {{SheetHalf::right, "Page 1", "first page\n"}},
      {{SheetHalf::right, "Page 3", "third page\n"}, {SheetHalf::left, "Page 2", "second page\n"}},
  };
  if (Status s = language.startJob(); !s.ok()) return s;
  for (const auto& side : sides) {
    if (Status s = language.startSide({}); !s.ok()) return s;
    for (const Half& half : side) {
      Status s = language.startHalf(half.half);
      if (s.ok()) s = language.headerLine(half.header);
      if (s.ok()) s = language.text(half.text);
      if (s.ok()) s = language.endHalf();
      if (!s.ok()) return s;
    }
    if (Status s = language.endSide(); !s.ok()) return s;
  }
  return language.endJob();
}

const PdfWord* findWord(const PdfPage& page, const std::string& text) {
  for (const PdfWord& word : page.words) {
    if (word.text == text) return &word;
  }
  return nullptr;
}

void expectBooklet(const std::string& pdf) {
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  TempDir dir;
  const std::string path = dir.write("booklet.pdf", pdf);
  EXPECT_EQ(readInfo(path, "Title"), "NOTES.TXT");
  EXPECT_EQ(readInfo(path, "Creator"), "folix 1.0.0");
  std::string error;
  const std::vector<PdfPage> pages = readWords(path, &error);
  ASSERT_EQ(pages.size(), 2u) << error;
  const struct {
    std::size_t side;
    const char* word;
    int column;
    int row;
  } expected[] = {
      {0, "first", 95, 2}, {0, "Page", 95, 0}, {1, "third", 95, 2}, {1, "second", 0, 2}, {1, "2", 5, 0},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.word);
    EXPECT_NEAR(pages[e.side].width, 792, 0.01);
    EXPECT_NEAR(pages[e.side].height, 612, 0.01);
    const PdfWord* word = findWord(pages[e.side], e.word);
    ASSERT_NE(word, nullptr);
    EXPECT_NEAR(word->xMin, columnX(e.column), kHalfMillimetre);
    EXPECT_LT(word->yMin, rowBaseline(e.row));
    EXPECT_GT(word->yMax, rowBaseline(e.row));
  }
  EXPECT_EQ(pages[0].words.size(), 4u);
  const std::vector<PdfFont> fonts = readFonts(path, 1, 2, &error);
  ASSERT_FALSE(fonts.empty()) << error;
  for (const PdfFont& font : fonts) {
    EXPECT_TRUE(font.embedded && font.subset) << font.name;
    EXPECT_NE(font.name.find("DejaVuSansMono"), std::string::npos) << font.name;
  }
}

TEST(PdfWriter, ABookletIsOneDocumentThatReachesTheOutputWhenFinished) {
  MemoryOutput out;
  PdfWriter writer(out, letterSetup(), "DejaVu Sans Mono", "NOTES.TXT");
  ASSERT_TRUE(writer.startJob().ok());
  ASSERT_TRUE(writer.startSide({}).ok());
  ASSERT_TRUE(writer.startHalf(SheetHalf::right).ok());
  ASSERT_TRUE(writer.text("some text\n").ok());
  ASSERT_TRUE(writer.endHalf().ok());
  ASSERT_TRUE(writer.endSide().ok());
  EXPECT_EQ(out.waiting, "") << "bytes before the document was finished";
  EXPECT_EQ(writer.interruptReset(), "");
  ASSERT_TRUE(writer.endJob().ok());
  ASSERT_TRUE(out.flush().ok());
  EXPECT_EQ(out.sent.rfind("%PDF-", 0), 0u);

  // Each job of a writer is a whole document of its own, as the passes of
  // a queue's booklet are.
  MemoryOutput twice;
  PdfWriter passes(twice, letterSetup(), "DejaVu Sans Mono", "NOTES.TXT");
  ASSERT_TRUE(writeBooklet(passes).ok());
  const std::size_t first = twice.waiting.size();
  ASSERT_TRUE(writeBooklet(passes).ok());
  expectBooklet(twice.waiting.substr(0, first));
  expectBooklet(twice.waiting.substr(first));
}

// A side of more bytes than are kept for a drawing thread is laid out as
// they come, from the half it has reached on, the same cells all the same.
TEST(PdfWriter, ASideOfManyBytesPrintsTheSame) {
  MemoryOutput out;
  PdfWriter writer(out, letterSetup(), "DejaVu Sans Mono", "NOTES.TXT");
  ASSERT_TRUE(writer.startJob().ok());
  ASSERT_TRUE(writer.startSide({}).ok());
  ASSERT_TRUE(writer.startHalf(SheetHalf::right).ok());
  ASSERT_TRUE(writer.text("right half\n").ok());
  ASSERT_TRUE(writer.endHalf().ok());
  ASSERT_TRUE(writer.startHalf(SheetHalf::left).ok());
  ASSERT_TRUE(writer.headerLine("Page 2").ok());
  // A line of 300,000 characters, cut at the half's edge, in the pieces of
  // 64 KiB a page of that size is sent in.
  const std::string line = std::string(299999, 'w') + "z\nlast line\n";
  for (std::size_t at = 0; at < line.size(); at += 65536) ASSERT_TRUE(writer.text(line.substr(at, 65536)).ok());
  ASSERT_TRUE(writer.endHalf().ok());
  ASSERT_TRUE(writer.endSide().ok());
  ASSERT_TRUE(writer.endJob().ok());
  TempDir dir;
  std::string error;
  const std::vector<PdfPage> pages = readWords(dir.write("long.pdf", out.waiting), &error);
  ASSERT_EQ(pages.size(), 1u) << error;
  const struct {
    std::string word;
    int column;
    int row;
  } expected[] = {{"right", 95, 0}, {"Page", 0, 0}, {std::string(81, 'w'), 0, 2}, {"last", 0, 3}};
  ASSERT_EQ(pages[0].words.size(), 7u);
  for (const auto& e : expected) {
    SCOPED_TRACE(e.word.substr(0, 8));
    const PdfWord* word = findWord(pages[0], e.word);
    ASSERT_NE(word, nullptr);
    EXPECT_NEAR(word->xMin, columnX(e.column), kHalfMillimetre);
    EXPECT_LT(word->yMin, rowBaseline(e.row));
    EXPECT_GT(word->yMax, rowBaseline(e.row));
  }
}

TEST(PdfWriter, FailuresComeBackInWords) {
  // The family must be fixed-pitch: the cells are the printer's.
  MemoryOutput out;
  PdfWriter proportional(out, letterSetup(), "DejaVu Sans", "NOTES.TXT");
  const Status refused = proportional.startJob();
  EXPECT_EQ(refused.number(), ErrorNumber::deviceUnavailable);
  EXPECT_NE(refused.words().find("is not fixed-pitch"), std::string::npos) << refused.words();
  EXPECT_EQ(proportional.startSide({}).number(), ErrorNumber::badChannel);

  // A full output: its own failure, and the output gets no more.
  FillingOutput full(1000);
  PdfWriter filled(full, letterSetup(), "DejaVu Sans Mono", "NOTES.TXT");
  const Status unsent = writeBooklet(filled);
  EXPECT_EQ(unsent, Status(ErrorNumber::shortWrite, Operation::write, printerChannel));
}

TEST(PdfPlugin, TheProgramGetsTheWriterFromItsPlugin) {
  PosixSystem system;
  PdfLanguageFactory entry = nullptr;
  const Status loaded = loadPdfPlugin(system, {"/nonexistent", FOLIX_PDF_PLUGIN_BUILT}, entry);
  ASSERT_TRUE(loaded.ok()) << loaded.words();
  ASSERT_NE(entry, nullptr);
  MemoryOutput out;
  const PrintSetup setup = letterSetup();
  const std::unique_ptr<PrinterLanguage> writer(entry(&out, &setup, "DejaVu Sans Mono", "NOTES.TXT"));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writeBooklet(*writer).ok());
  expectBooklet(out.waiting);
}

TEST(PdfPlugin, WithoutItThePdfJobIsRefusedInWords) {
  PosixSystem system;
  TempDir dir;
  PdfLanguageFactory entry = nullptr;
  const Status nowhere = loadPdfPlugin(system, {dir.path(), dir.file("lib")}, entry);
  EXPECT_EQ(nowhere.number(), ErrorNumber::deviceUnavailable);
  EXPECT_EQ(nowhere.words(), "PDF output needs the plugin folix-pdf.so, which is in none of " + dir.path() + ", " +
                                 dir.file("lib") + ": install folix's PDF plugin, or print PCL (--language=pcl)");
  EXPECT_EQ(entry, nullptr);

  dir.write("folix-pdf.so", "not a shared object");
  const Status broken = loadPdfPlugin(system, {dir.path()}, entry);
  EXPECT_EQ(broken.number(), ErrorNumber::deviceUnavailable);
  EXPECT_EQ(broken.words().rfind("PDF output cannot load " + dir.file("folix-pdf.so") + ": ", 0), 0u) << broken.words();
  EXPECT_EQ(entry, nullptr);
}

TEST(PdfPlugin, IsLookedForBesideTheProgramAndInTheLibraryFolder) {
  PosixSystem system;
  const std::vector<std::string> folders = pdfPluginFolders(system);
  std::string program;
  ASSERT_FALSE(system.realPath("/proc/self/exe", program).failed());
  const std::string here = program.substr(0, program.rfind('/'));
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], here);
  EXPECT_EQ(folders[1].rfind(here + "/../", 0), 0u) << folders[1];
  EXPECT_EQ(folders[2], FOLIX_INSTALLED_LIBDIR "/folix");
}

}  // namespace
}  // namespace folix::testing
