/*
 * Checks how the path of the configuration file is chosen and how its text turns into job choices.
 * configPlace gives a path and a flag telling whether the user named it; readConfigFile takes both
 * and returns either settings or a refusal in words. The settings take effect only when
 * applySettings puts them into an OptionChoices, the same call the command line tests use. The
 * files are real ones in a temporary folder, read through a FaultySystem that can make a chosen
 * call fail.
 */
#include "options/config_file.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "support/faulty_system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

using testing::Call;
using testing::FaultySystem;
using testing::TempDir;

TEST(ConfigPlace, TheNamedFileThenTheXdgFolderThenHome) {
  EXPECT_EQ(configPlace("/etc/my.conf", "/x", "/home/ann").path, "/etc/my.conf");
  EXPECT_TRUE(configPlace("/etc/my.conf", "/x", "/home/ann").named);
  // An empty first argument counts as not given, just like the null one below, so the search goes
  // on to the XDG folder.
  EXPECT_EQ(configPlace("", "/x", "/home/ann").path, "/x/folix/folix.conf");
  EXPECT_FALSE(configPlace(nullptr, "/x", "/home/ann").named);
  // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
  EXPECT_EQ(configPlace(nullptr, "rel", "/home/ann").path, "/home/ann/.config/folix/folix.conf");
  EXPECT_EQ(configPlace(nullptr, "", "/home/ann").path, "/home/ann/.config/folix/folix.conf");
  // With no folder to start from the path is empty, which readConfigFile takes as no file and no
  // error.
  EXPECT_EQ(configPlace(nullptr, nullptr, "").path, "");
}

class ConfigFileTest : public ::testing::Test {
 protected:
  // Each call writes folix.conf again, so one test can read several contents in turn. The false
  // marks the file as not named by the user.
  ConfigFile read(const std::string& content) {
    return readConfigFile(system, {dir.write("folix.conf", content), false});
  }
  // Starts from fresh choices, so a key the file leaves out shows its default.
  OptionChoices chosen(const ConfigFile& config) {
    OptionChoices choices;
    applySettings(config.settings, choices);
    return choices;
  }
  TempDir dir;
  FaultySystem system;
};

// The printer's way of stacking is the printer's, so it lives in the file;
// the sheets to reprint are one job's and do not.
TEST_F(ConfigFileTest, TheWayThePrinterStacksLivesInTheFile) {
  // Both values differ from the defaults, reverse and no turning back, so the checks below fail if
  // a key is ignored.
  const ConfigFile config = read("second-pass = forward\nturn-back = yes\n");
  ASSERT_EQ(config.refusal, std::vector<TextValue>{});
  const OptionChoices c = chosen(config);
  EXPECT_EQ(c.job.secondPass, SecondPassOrder::forward);
  EXPECT_TRUE(c.job.turnBack);
  EXPECT_NE(read("sheets = 3\n").refusal, std::vector<TextValue>{});
}

TEST_F(ConfigFileTest, KeysAreTheLongOptionsNames) {
  // The lines vary on purpose: blanks before a key, none around the "=", a carriage return at the
  // end, a remark after a value, and yes, On, true and 1 all meaning on.
  const ConfigFile config = read(
      "# the office\n"
      "printer = office\n"
      "\n"
      "   duplex=yes\r\n"
      "sections = 4   # a thin booklet\n"
      "page-numbers = On\n"
      "wrap = true\n"
      "date = 1\n"
      "wrap = no\n"
      "title = C# notes\n");
  ASSERT_EQ(config.refusal, std::vector<TextValue>{});
  const OptionChoices c = chosen(config);
  EXPECT_EQ(c.job.outputName, "lp:office");
  EXPECT_TRUE(c.job.outputGiven);
  EXPECT_TRUE(c.job.duplex);
  EXPECT_EQ(c.job.sectionSheets, 4);
  EXPECT_TRUE(c.job.showPageNumbers);
  EXPECT_TRUE(c.job.showDate);
  EXPECT_FALSE(c.job.wrapLines) << "the last line of a key wins";
  // A "#" not after a blank is part of the value.
  EXPECT_EQ(c.job.title, "C# notes");
}

TEST_F(ConfigFileTest, ALineItCannotReadIsRefusedWithItsNumber) {
  const std::string file = dir.file("folix.conf");
  const struct {
    const char* content;
    const char* first;
  } cases[] = {
      {"printer = office\n# x\n\nduplx = yes\n", "folix.conf line 4: unknown key 'duplx'"},
      {"duplex\n", "folix.conf line 1: 'duplex' is not key = value"},
      {"duplex = maybe\n", "folix.conf line 1: 'duplex' wants yes or no, not 'maybe'"},
      {"duplex =\n", "folix.conf line 1: 'duplex' wants yes or no, not ''"},
      {"sections = many\n", "folix.conf line 1: 'sections' wants a number of sheets (1 to 32), not 'many'"},
      {"output =\n", "folix.conf line 1: 'output' wants a file, a device, LPT1, LPT2 or lp:QUEUE"},
      // No prefixes: a later option must not change what a key means.
      {"dup = yes\n", "folix.conf line 1: unknown key 'dup'"},
      {"help = yes\n", "folix.conf line 1: unknown key 'help'"},
      {"no-config = yes\n", "folix.conf line 1: unknown key 'no-config'"},
      {"no-duplex = yes\n", "folix.conf line 1: unknown key 'no-duplex'"},
  };
  for (const auto& c : cases) {
    const ConfigFile config = read(c.content);
    ASSERT_EQ(config.refusal.size(), 2u) << c.content;
    EXPECT_EQ(config.refusal[0], c.first) << c.content;
    EXPECT_EQ(config.refusal[1], "The file is " + file + "; its keys are the long options of folix --help");
    EXPECT_TRUE(config.settings.empty()) << c.content;
  }
}

TEST_F(ConfigFileTest, AMissingFileIsNoneUnlessTheUserNamedIt) {
  const std::string missing = dir.file("none.conf");
  EXPECT_EQ(readConfigFile(system, {missing, false}).refusal, std::vector<TextValue>{});
  EXPECT_EQ(readConfigFile(system, {"", false}).refusal, std::vector<TextValue>{});
  // The path is the same missing one as above; the flag alone turns its absence into a refusal.
  const ConfigFile named = readConfigFile(system, {missing, true});
  ASSERT_EQ(named.refusal.size(), 2u);
  EXPECT_EQ(named.refusal[0], "none.conf: cannot be read: No such file or directory");
}

// The file is read through the system seam: a file that is there but cannot
// be read is said to be, the default one too.
TEST_F(ConfigFileTest, AFileThatCannotBeReadIsRefused) {
  const std::string path = dir.write("folix.conf", "duplex = yes\n");
  system.fail(Call::open, EACCES, "folix.conf");
  const ConfigFile config = readConfigFile(system, {path, false});
  ASSERT_EQ(config.refusal.size(), 2u);
  EXPECT_EQ(config.refusal[0], "folix.conf: cannot be read: Permission denied");
  EXPECT_TRUE(config.settings.empty());
  // Clears the failure of open, so that the next reading gets as far as the read call that is to
  // fail.
  system.reset();
  system.fail(Call::read, EIO, "folix.conf");
  EXPECT_EQ(readConfigFile(system, {path, false}).refusal.size(), 2u);
}

}  // namespace
}  // namespace folix
