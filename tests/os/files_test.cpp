// Questions about files asked through the System seam: which names are
// existing files, which paths reach one file, how names resolve, and the
// error numbers of failed calls.
#include "os/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "os/error_number.h"
#include "os/name_resolution.h"
#include "support/faulty_system.h"
#include "support/temp_dir.h"
#include "text/text_value.h"

namespace folix {
namespace {

using testing::ScopedWorkingDir;
using testing::TempDir;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() : cwd(dir.path()) {}

  // The path a name reaches: a port name the device behind it (as the
  // ports of a machine whose devices are port1 and port2 here), any other
  // name resolved.
  std::string pathOf(std::string_view name) {
    if (isPortName(name)) return sameNameIgnoringCase(trimRight(name), "LPT1") ? dir.file("port1") : dir.file("port2");
    return resolveName(system, name);
  }

  TempDir dir;
  ScopedWorkingDir cwd;
  testing::FaultySystem system;
};

TEST_F(FilesTest, FileExistsCountsRegularFilesOnly) {
  dir.write("notes.txt", "x");
  dir.write(".hidden", "x");
  std::filesystem::create_directory(dir.file("folder"));
  std::filesystem::create_symlink("notes.txt", dir.file("link.txt"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);

  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"notes.txt", true}, {"NOTES.TXT", true},  {"Notes.Txt ", true}, {"notes.txt   ", true}, {".hidden", true},
      {"link.txt", true},  {"folder", false},    {"fifo", false},      {"missing.txt", false}, {"", false},
      {"   ", false},      {"NOTES.*", true},    {"n?tes.TXT", true},  {"*.doc", false},       {"fold*", false},
      {"*", true},         {"/dev/null", false}, {"LPT1", false},      {"lpt2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fileExists(system, c.name), c.exists) << '"' << c.name << '"';
  // The system would stop reading the name at the NUL and find notes.txt.
  EXPECT_FALSE(fileExists(system, std::string("notes.txt\0.prn", 14)));
}

TEST_F(FilesTest, NamesResolveWithoutRegardToCaseAndWithBackslashes) {
  std::filesystem::create_directories(dir.file("Docs/Sub"));
  dir.write("Docs/Sub/Notes.txt", "hello");
  EXPECT_TRUE(fileExists(system, "DOCS\\SUB\\NOTES.TXT"));
  EXPECT_TRUE(fileExists(system, "docs/sub/notes.txt"));
  EXPECT_EQ(resolveName(system, "DOCS\\SUB\\NOTES.TXT "), "Docs/Sub/Notes.txt");
  EXPECT_EQ(resolveName(system, "docs\\new.txt"), "Docs/new.txt") << "a new file keeps its name as given";
  EXPECT_EQ(resolveName(system, dir.file("DOCS")), dir.file("Docs"));

  // With two spellings in one folder, the exact one wins, then byte order.
  dir.write("Same.txt", "1");
  dir.write("SAME.TXT", "2");
  EXPECT_EQ(resolveName(system, "Same.txt"), "Same.txt");
  EXPECT_EQ(resolveName(system, "same.txt"), "SAME.TXT");
}

TEST_F(FilesTest, SameExistingFileSeesThroughSpellingsPathsAndLinks) {
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("notes.txt", "precious");
  dir.write("other.txt", "x");
  std::filesystem::create_symlink(dir.file("notes.txt"), dir.file("sub/alias.txt"));
  std::filesystem::create_hard_link(dir.file("notes.txt"), dir.file("hard.txt"));
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"NOTES.TXT", "./notes.txt", true},   {"sub\\..\\notes.txt", "NOTES.TXT ", true},
      {"sub/alias.txt", "notes.txt", true}, {"hard.txt", "notes.txt", true},
      {"other.txt", "notes.txt", false},    {"new.txt", "notes.txt", false},
      {"LPT1", "notes.txt", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameExistingFile(system, pathOf(c.a), pathOf(c.b)), c.same) << c.a << " / " << c.b;
  }
  const std::string absolute = dir.file("NOTES.TXT");
  EXPECT_TRUE(sameExistingFile(system, pathOf(absolute), pathOf("notes.txt")));
  // A name with a NUL names no file at all; its open is refused.
  EXPECT_FALSE(sameExistingFile(system, pathOf(std::string("notes.txt\0.prn", 14)), pathOf("notes.txt")));
  EXPECT_FALSE(sameExistingFile(system, std::string("notes.txt\0.prn", 14), pathOf("notes.txt")));
}

TEST(ErrnoMapping, CommonFailuresAndNoRawErrnoPassesThrough) {
  const struct {
    int err;
    bool port;
    std::int16_t number;
  } cases[] = {
      {ENOENT, false, 53},       {ENOTDIR, false, 76}, {EACCES, false, 75}, {EPERM, false, 75}, {EROFS, false, 75},
      {EISDIR, false, 75},       {EMFILE, false, 67},  {EBADF, false, 52},  {ENXIO, true, 68},  {ENODEV, false, 68},
      {ENAMETOOLONG, false, 64}, {ENOSPC, false, 61},  {ENOSPC, true, 27},  {EIO, true, 25},    {EIO, false, 57},
      {ETIMEDOUT, true, 24},     {EPIPE, false, 57},   {EBUSY, true, 57},   {ENOENT, true, 68},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(numberValue(errorNumberForErrno(c.err, c.port)), c.number) << c.err << " " << c.port;
  }
  // errno 24 is EMFILE; it must not read as a printer timeout.
  EXPECT_NE(numberValue(errorNumberForErrno(24, false)), 24);
}

TEST(Wildcards, StarAndQuestionMarkIgnoringCase) {
  EXPECT_TRUE(wildcardMatch("*.TXT", "notes.txt"));
  EXPECT_TRUE(wildcardMatch("N?TES.*", "notes.txt"));
  EXPECT_TRUE(wildcardMatch("*", ".hidden"));
  EXPECT_TRUE(wildcardMatch("a*b*c", "aXXbYYc"));
  EXPECT_FALSE(wildcardMatch("a*b*c", "aXXbYY"));
  EXPECT_FALSE(wildcardMatch("?", ""));
  EXPECT_FALSE(wildcardMatch("[ab]", "a")) << "brackets are plain characters";
  EXPECT_TRUE(hasWildcards("DIR\\*.TXT"));
  EXPECT_FALSE(hasWildcards("notes.txt"));
}

}  // namespace
}  // namespace folix
