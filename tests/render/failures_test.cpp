// Every failure comes back in words: an output that cannot be made or
// written, a family that is not fixed-pitch, a page no image can hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "render_fixture.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

using render::Page;
using render::Status;

bool mentions(const Status& status, const std::string& words) {
  return status.message().find(words) != std::string::npos;
}

// A page whose PDF runs past the output's 64 KiB buffer.
Page busyPage() {
  Page page;
  for (int row = 0; row < 66; ++row) {
    for (int column = 0; column < 160; ++column) {
      page.cells.push_back(
          cellAt(column, row, std::string(1, static_cast<char>('!' + (row * 7 + column) % 90)), 1, 10, 20));
    }
  }
  return page;
}

TEST(Failures, APdfInAMissingFolderIsNotStarted) {
  TempDir dir;
  const std::string path = dir.file("no-such-folder/out.pdf");
  std::unique_ptr<render::PdfDocument> document;
  const Status created = render::PdfDocument::create(*defaultFonts(), path, {}, &document);
  EXPECT_FALSE(created.ok());
  EXPECT_TRUE(mentions(created, path)) << created.message();
  EXPECT_TRUE(mentions(created, "No such file or directory")) << created.message();
  EXPECT_EQ(document, nullptr);
}

// Through a path and through a descriptor alike: the full disk shows at the
// latest when the document is finished, and stays.
TEST(Failures, APdfOnAFullDiskSaysSo) {
  for (const bool byDescriptor : {false, true}) {
    SCOPED_TRACE(byDescriptor ? "descriptor" : "path");
    std::unique_ptr<render::PdfDocument> document;
    const int fd = byDescriptor ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : -1;
    const Status created =
        byDescriptor ? render::PdfDocument::createForDescriptor(*defaultFonts(), fd, "the full disk", {}, &document)
                     : render::PdfDocument::create(*defaultFonts(), "/dev/full", {}, &document);
    ASSERT_TRUE(created.ok()) << created.message();
    Status failed;
    for (int i = 0; i < 3 && failed.ok(); ++i) failed = document->addPage(busyPage());
    const Status finished = document->finish();
    EXPECT_FALSE(finished.ok());
    EXPECT_TRUE(mentions(finished, "No space left on device")) << finished.message();
    EXPECT_TRUE(mentions(finished, byDescriptor ? "the full disk" : "/dev/full")) << finished.message();
    EXPECT_FALSE(document->addPage(Page{}).ok());
    if (fd >= 0) ::close(fd);
  }
}

TEST(Failures, APngThatCannotBeWrittenSaysSo) {
  TempDir dir;
  Page page;
  addWord(page, 0, 0, "png");
  const std::string missing = dir.file("no-such-folder/side-001.png");
  const Status inMissingFolder = render::writePng(*defaultFonts(), page, render::PngOptions{}, missing);
  EXPECT_TRUE(mentions(inMissingFolder, missing)) << inMissingFolder.message();
  EXPECT_TRUE(mentions(inMissingFolder, "No such file or directory")) << inMissingFolder.message();

  const Status onFullDisk = render::writePng(*defaultFonts(), page, render::PngOptions{}, "/dev/full");
  EXPECT_TRUE(mentions(onFullDisk, "No space left on device")) << onFullDisk.message();

  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  const Status toDescriptor = render::writePng(*defaultFonts(), page, render::PngOptions{}, fd, "standard output");
  ::close(fd);
  EXPECT_TRUE(mentions(toDescriptor, "cannot write standard output: No space left on device"))
      << toDescriptor.message();

  const Status written = render::writePng(*defaultFonts(), page, render::PngOptions{}, dir.file("side-001.png"));
  EXPECT_TRUE(written.ok()) << written.message();
  EXPECT_EQ(dir.read("side-001.png").substr(1, 3), "PNG");
}

TEST(Failures, APageNoImageCanHoldIsRefused) {
  Page huge;
  huge.width = 72 * 1000;
  std::string png = "left over";
  const Status tooWide = render::renderPng(*defaultFonts(), huge, render::PngOptions{150, false}, &png);
  EXPECT_FALSE(tooWide.ok());
  EXPECT_TRUE(png.empty());
  const Status noDots = render::renderPng(*defaultFonts(), Page{}, render::PngOptions{0, false}, &png);
  EXPECT_FALSE(noDots.ok());
}

TEST(Failures, AFamilyThatIsNotFixedPitchIsRefusedByName) {
  std::unique_ptr<render::FontSet> fonts;
  const Status proportional = render::FontSet::open("DejaVu Serif", &fonts);
  EXPECT_FALSE(proportional.ok());
  EXPECT_TRUE(mentions(proportional, "(DejaVu Serif) is not fixed-pitch")) << proportional.message();
  EXPECT_EQ(fonts, nullptr);

  const Status unknown = render::FontSet::open("No Such Family At All", &fonts);
  EXPECT_FALSE(unknown.ok());
  EXPECT_TRUE(mentions(unknown, "No Such Family At All")) << unknown.message();
  EXPECT_TRUE(mentions(unknown, "is not fixed-pitch")) << unknown.message();
}

TEST(Failures, AFinishedDocumentTakesNoPage) {
  TempDir dir;
  std::unique_ptr<render::PdfDocument> document;
  ASSERT_TRUE(render::PdfDocument::create(*defaultFonts(), dir.file("done.pdf"), {}, &document).ok());
  ASSERT_TRUE(document->finish().ok());
  const Status late = document->addPage(Page{});
  EXPECT_FALSE(late.ok());
  EXPECT_TRUE(mentions(late, "finished")) << late.message();
}

}  // namespace
}  // namespace folix::testing
