// The folix-preview binary's command line and files: short, long and
// abbreviated options, the inputs it refuses, the names it writes, and
// that a stream it refuses, however hostile, ends at once and leaves no file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_words.h"
#include "run_binary.h"
#include "support/temp_dir.h"

namespace folix::testing {
namespace {

// ESC E is the PCL printer reset and ESC &l1O selects landscape; the form feed ends the side. The
// reset's ESC is in octal because \x1BE would take the E as a further hex digit.
const std::string kOneSide =
    "\033E\x1B&l1O"
    "a\f\033E";
// Seven bytes of commands come first, so a is at offset 7 and the form feeds are at 8 and 10. The
// --max-sides 1 case is stopped at the second one, hence its offset 10.
const std::string kTwoSides =
    "\033E\x1B&l1O"
    "a\fb\f\033E";

// Walks the whole tree and names folders as well as files, relative to folder, so a comparison
// also notices an empty folder left behind. The set makes the order of the walk irrelevant.
std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.insert(std::filesystem::relative(entry.path(), folder).string());
  }
  return names;
}

// A file that cannot be opened gives an empty string and no error, which is why the hostile cases
// first assert that their stream is not empty.
std::string fileOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ProgramRun preview(const std::vector<std::string>& args, const std::string& folder, int timeoutSeconds = 120) {
  std::vector<std::string> argv{FOLIX_PREVIEW_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, folder, timeoutSeconds);
}

// The cases share one folder, but no output name occurs twice in the table, so a file found after
// a run was made by that run.
TEST(PreviewCommandLine, OptionsShortLongAndAbbreviated) {
  const TempDir dir;
  dir.write("job.prn", kOneSide);
  dir.write("-job.prn", kOneSide);
  dir.write("two.prn", kTwoSides);
  const std::string usage = "Usage: folix-preview [OPTIONS] BOOKLET.prn [OUT.pdf]\n";
  const std::string drawn = ": 1 side, 1 sheet, 1 pass\n";
  // A value may be the next word, follow an equals sign or, for a short option, be joined to it:
  // -pd3 names the folder d3. Long names may be cut short, as --gu for --guides, and "--" makes
  // -job.prn an input in spite of its dash.
  const struct {
    std::vector<std::string> args;
    // 0 when the run did what was asked, 2 when the command line is refused, 1 when the line is
    // understood but the drawing is refused.
    int exitCode;
    std::string out;      // exactly, or the start of it
    std::string error;    // a part of it
    std::string written;  // a file it makes, if any
  } cases[] = {
      {{"--version"}, 0, "folix-preview " FOLIX_VERSION "\n", "", ""},
      {{"-V"}, 0, "folix-preview " FOLIX_VERSION "\n", "", ""},
      {{"-h"}, 0, usage, "", ""},
      {{"--he"}, 0, usage, "", ""},
      {{"--gu", "job.prn", "g.pdf"}, 0, "g.pdf" + drawn, "", "g.pdf"},
      {{"--png=d1", "job.prn"}, 0, "d1" + drawn, "", "d1/side-001.png"},
      {{"-p", "d2", "-d", "50", "-g", "job.prn"}, 0, "d2" + drawn, "", "d2/side-001.png"},
      {{"-pd3", "-c", "job.prn"}, 0, "d3" + drawn, "", "d3/side-001.png"},
      {{"--dpi=50", "--color", "--png", "d4", "job.prn"}, 0, "d4" + drawn, "", "d4/side-001.png"},
      {{"job.prn", "--guides", "o.pdf"}, 0, "o.pdf" + drawn, "", "o.pdf"},
      {{"--", "-job.prn"}, 0, "-job.pdf" + drawn, "", "-job.pdf"},
      {{"--threads=2", "--max-sides", "2", "-s", "roman8", "-f", "DejaVu Sans Mono", "two.prn", "t.pdf"},
       0,
       "t.pdf: 2 sides, 1 sheet, 2 passes\n",
       "",
       "t.pdf"},
      {{"--dpi"}, 2, "", "--dpi needs a number", ""},
      {{"job.prn", "-p"}, 2, "", "--png needs a folder", ""},
      {{"--dpi", "5", "job.prn"}, 2, "", "--dpi takes a number from 10 to 1200", ""},
      {{"--guides=yes", "job.prn"}, 2, "", "--guides takes no value", ""},
      {{"-x", "job.prn"}, 2, "", "unknown option -x", ""},
      {{"--bogus=1", "job.prn"}, 2, "", "unknown option --bogus", ""},
      {{"--max-sides", "0", "job.prn"}, 2, "", "--max-sides takes a whole number", ""},
      {{"--threads", "two", "job.prn"}, 2, "", "--threads takes a whole number", ""},
      {{"--max-sides", "1", "two.prn"},
       1,
       "",
       "two.prn: stopped at byte offset 10: <0C> (0C): more sides than the 1 that --max-sides allows",
       ""},
  };
  for (const auto& c : cases) {
    const ProgramRun run = preview(c.args, dir.path());
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Compares only the start, so the help cases need just the first line of the usage text. An
    // output shorter than expected still fails, as substr then returns all of it.
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    if (c.exitCode != 0) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_NE(run.err.find(c.error), std::string::npos);
    if (!c.written.empty()) {
      EXPECT_TRUE(dir.exists(c.written)) << c.written;
    }
  }
  // The --max-sides case fails at its second side, after one within the limit, and must not leave
  // what it had drawn under the default name.
  EXPECT_FALSE(dir.exists("two.pdf"));
}

TEST(PreviewCommandLine, InputsAndTheNamesWritten) {
  const TempDir dir;
  dir.write("job.prn", kOneSide);
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("adir").c_str(), 0755), 0);
  dir.write("sub/inner.prn", kOneSide);
  // A printer stream under a picture's name: with --png . the first side would be written to this
  // very path.
  dir.write("side-001.png", kOneSide);
  // A hard link gives one file two names, so comparing paths cannot show that output and input are
  // the same; writing to linked.pdf would overwrite job.prn too.
  ASSERT_EQ(::link(dir.file("job.prn").c_str(), dir.file("linked.pdf").c_str()), 0);
  const std::string binary = FOLIX_PREVIEW_BINARY;
  const struct {
    const char* what;
    // The full command, since two cases go through sh to redirect or pipe standard input. The
    // argument after the script reaches it as $0, which is how it gets the binary's path.
    std::vector<std::string> argv;
    int exitCode;
    std::string out;
    std::string error;
  } cases[] = {
      {"a folder is no stream", {binary, "adir"}, 1, "", "folix-preview: adir is a folder, not a printer stream\n"},
      {"the default name is made in the working folder",
       {binary, "sub/inner.prn"},
       0,
       "inner.pdf: 1 side, 1 sheet, 1 pass\n",
       ""},
      {"standard input redirected from a file",
       {"sh", "-c", "exec \"$0\" /dev/stdin < job.prn", binary},
       0,
       "stdin.pdf: 1 side, 1 sheet, 1 pass\n",
       ""},
      {"standard input from a pipe, read twice from a copy",
       {"sh", "-c", "cat job.prn | \"$0\" /dev/stdin piped.pdf", binary},
       0,
       "piped.pdf: 1 side, 1 sheet, 1 pass\n",
       ""},
      {"a PNG name that is the input",
       {binary, "--png", ".", "side-001.png"},
       1,
       "",
       "folix-preview: the output ./side-001.png is the input itself; name another output\n"},
      {"a PNG folder named with its slash",
       {binary, "--png", "./", "side-001.png"},
       1,
       "",
       "folix-preview: the output ./side-001.png is the input itself; name another output\n"},
      {"a PDF that is the input under another name",
       {binary, "job.prn", "linked.pdf"},
       1,
       "",
       "folix-preview: the output linked.pdf is the input itself; name another output\n"},
      {"a folder as the PDF",
       {binary, "job.prn", "adir"},
       1,
       "",
       "folix-preview: the output adir is a folder; name a file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = runProgram(c.argv, dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.error);
  }
  EXPECT_TRUE(dir.exists("inner.pdf"));
  EXPECT_FALSE(dir.exists("sub/inner.pdf"));
  EXPECT_TRUE(dir.exists("stdin.pdf"));
  EXPECT_TRUE(dir.exists("piped.pdf"));
  EXPECT_EQ(dir.read("side-001.png"), kOneSide);
  EXPECT_EQ(dir.read("linked.pdf"), kOneSide);
  // adir was named once as the input and once as the output, and neither run may put anything in
  // it.
  EXPECT_EQ(listing(dir.file("adir")), std::set<std::string>{});
}

TEST(PreviewCommandLine, AnUnreadableInputIsAnError) {
  const TempDir dir;
  // The run may be made as another user, who must be able to enter this folder and write to it;
  // otherwise the missing PDF at the end would prove little.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string input = dir.write("secret.prn", kOneSide);
  ASSERT_EQ(::chmod(input.c_str(), 0), 0);
  std::vector<std::string> argv{FOLIX_PREVIEW_BINARY, "secret.prn"};
  // Root reads files whatever their mode, so as root the binary is started through setpriv as user
  // and group 65534 without supplementary groups. Where that cannot be done the test is skipped,
  // not failed.
  if (::geteuid() == 0) {
    const std::string obstacle = unprivilegedRunObstacle(dir.path());
    if (!obstacle.empty()) GTEST_SKIP() << "cannot run as an unprivileged user: " << obstacle;
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  } else if (::access(input.c_str(), R_OK) == 0) {
    GTEST_SKIP() << "this user reads files of mode 0000";
  }
  const ProgramRun run = runProgram(argv, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "folix-preview: cannot read secret.prn: Permission denied\n");
  EXPECT_FALSE(dir.exists("secret.pdf"));
}

// The stream of a hostile case: what it is, and the start of its refusal.
struct Hostile {
  const char* name;  // in tests/preview/fuzz/regressions
  std::string refusal;
};

TEST(PreviewCommandLine, HostileStreamsEndAtOnceWithTheirRefusalAndNoFile) {
  // No run below gives --max-sides, so the 10,000 in the form feed case is the default limit.
  const Hostile cases[] = {
      {"macro_doubling_chain", "a macro run more than two levels deep"},
      {"macro_runs_by_the_square", "macros that replay more than 64 MiB: the stream is too large to draw"},
      {"macro_runs_itself", "a macro run more than two levels deep"},
      {"macro_defined_inside_a_macro", "a macro command other than execute or call inside a macro"},
      {"reset_inside_a_macro", "a printer reset inside a macro"},
      {"form_feeds_beyond_the_sides_allowed", "more sides than the 10,000 that --max-sides allows"},
      {"margin_value_out_of_range", "a value outside the range of PCL values, -32767 to 32767"},
      {"value_of_thousands_of_digits", "a value too long for any command"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each stream makes its expected listing exact: the two files written here
    // and nothing else.
    const TempDir dir;
    const std::string stream = fileOf(std::string(FOLIX_SOURCE_DIR) + "/tests/preview/fuzz/regressions/" + c.name);
    ASSERT_FALSE(stream.empty());
    dir.write("hostile.prn", stream);
    dir.write("kept.pdf", "a file of the user's");
    // Each ends in milliseconds; the guard only keeps a hang from stopping the suite.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"hostile.prn"}, {"hostile.prn", "kept.pdf"}, {"--png", "sides", "hostile.prn"}}) {
      const ProgramRun run = preview(args, dir.path(), 10);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, "");
      // rfind from position 0 can match only at the start, so this tests the prefix.
      EXPECT_EQ(run.err.rfind("folix-preview: hostile.prn: stopped at byte offset ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
      // This matters for the value of thousands of digits, which must not be echoed in full.
      EXPECT_LE(run.err.size(), 300u) << "the message quotes a few bytes of the command";
      EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"hostile.prn", "kept.pdf"}));
      EXPECT_EQ(dir.read("kept.pdf"), "a file of the user's");
    }
  }
}

TEST(PreviewCommandLine, WhatTheFirstVersionAccepted) {
  const TempDir dir;
  dir.write("job.prn",
            "\033E\x1B&l1O"
            "a\f\033E");
  // A stream under a PDF's name: a, b and c take offsets 0 to 2, so the refused escape command
  // begins at offset 3.
  dir.write("job.pdf", "abc\x1B*t1R");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string out;    // exactly, or the start of it
    std::string error;  // a part of it
  } cases[] = {
      {{"--help"}, 0, "Usage: folix-preview [OPTIONS] BOOKLET.prn [OUT.pdf]\n", ""},
      {{}, 2, "", "no printer stream named"},
      {{"--symbol-set", "latin9", "job.prn"}, 2, "", "--symbol-set takes pc8 or roman8"},
      {{"--bogus", "job.prn"}, 2, "", "unknown option --bogus"},
      {{"--png", "d", "job.prn", "x.pdf"}, 2, "", "give one of them"},
      {{"missing.prn"}, 1, "", "cannot read missing.prn"},
      {{"job.prn", "job.prn"}, 1, "", "is the input itself"},
      {{"job.pdf"}, 1, "", "stopped at byte offset 3: ESC"},
      {{"--symbol-set", "roman8", "job.prn", "r.pdf"}, 0, "r.pdf: 1 side, 1 sheet, 1 pass\n", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{FOLIX_PREVIEW_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProgramRun run = runProgram(argv, dir.path());
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    if (c.exitCode != 0) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_NE(run.err.find(c.error), std::string::npos);
  }
  // By default job.prn is drawn to job.pdf, so a refused command line that names only job.prn
  // could have overwritten this file.
  EXPECT_EQ(dir.read("job.pdf"), "abc\x1B*t1R");
}

}  // namespace
}  // namespace folix::testing
