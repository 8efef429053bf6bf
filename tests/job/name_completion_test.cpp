#include "job/name_completion.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "os/system.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

TEST(NameCompletion, CompletesCaseBlindFromTheNamedFolder) {
  testing::TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("Alpine").c_str(), 0755), 0);
  dir.write("Alpine/Sub.txt", "");
  dir.write("alpha.txt", "");
  dir.write("beta.txt", "");
  dir.write(".hidden", "");
  dir.write("caf\xC3\xA9.txt", "");
  dir.write("caf\xC3\xA8.txt", "");
  testing::ScopedWorkingDir cwd(dir.path());
  const struct {
    std::string typed;
    std::string addition;
    std::vector<std::string> candidates;
  } cases[] = {
      {"b", "eta.txt", {"beta.txt"}},
      {"BETA", ".txt", {"beta.txt"}},
      {"beta.txt", "", {"beta.txt"}},
      // The added letters come from the first candidate in byte order.
      {"AL", "p", {"Alpine/", "alpha.txt"}},
      {"alpine", "/", {"Alpine/"}},
      {"alpine/", "Sub.txt", {"Sub.txt"}},
      {"ALPINE\\s", "ub.txt", {"Sub.txt"}},
      {"zz", "", {}},
      {"nofolder/a", "", {}},
      {".h", "idden", {".hidden"}},
      {"", "", {"Alpine/", "alpha.txt", "beta.txt", "caf\xC3\xA8.txt", "caf\xC3\xA9.txt"}},
      // The two names part inside one character: nothing of it is added.
      {"ca", "f", {"caf\xC3\xA8.txt", "caf\xC3\xA9.txt"}},
      {dir.path() + "/be", "ta.txt", {"beta.txt"}},
  };
  PosixSystem system;
  for (const auto& c : cases) {
    const Completion got = completeName(system, c.typed);
    EXPECT_EQ(got.addition, c.addition) << c.typed;
    EXPECT_EQ(got.candidates, c.candidates) << c.typed;
  }
}

// "~" is the home folder, as the prompts read it.
TEST(NameCompletion, TildeIsTheHomeFolder) {
  testing::TempDir home;
  ASSERT_EQ(::mkdir(home.file("crates").c_str(), 0755), 0);
  home.write("crew.txt", "");
  home.write("crates/one.txt", "");
  const struct {
    std::string typed;
    std::string addition;
    std::vector<std::string> candidates;
  } cases[] = {
      {"~", "/", {"~/"}},
      {"~/crew", ".txt", {"crew.txt"}},
      {"~/cra", "tes/", {"crates/"}},
      {"~/CR", "", {"crates/", "crew.txt"}},
      {"~/crates/", "one.txt", {"one.txt"}},
      {"~x", "", {}},  // "~user" is not read
  };
  PosixSystem system;
  for (const auto& c : cases) {
    const Completion got = completeName(system, c.typed, home.path());
    EXPECT_EQ(got.addition, c.addition) << c.typed;
    EXPECT_EQ(got.candidates, c.candidates) << c.typed;
  }
  EXPECT_EQ(completeName(system, "~", "").addition, "") << "no home, no folder";
}

TEST(NameCompletion, QueueNamesAfterLp) {
  const std::vector<std::string> queues = {"office", "Office-Colour", "booklet", "offset"};
  const struct {
    std::string typed;
    std::string addition;
    std::vector<std::string> candidates;
  } cases[] = {
      {"lp:", "", {"Office-Colour", "booklet", "office", "offset"}},
      {"lp:b", "ooklet", {"booklet"}},
      {"LP:B", "ooklet", {"booklet"}},
      {"lp:off", "", {"Office-Colour", "office", "offset"}},
      {"lp:offi", "ce", {"Office-Colour", "office"}},
      {"lp:office-c", "olour", {"Office-Colour"}},
      {"lp:z", "", {}},
      {"office", "", {}},
  };
  for (const auto& c : cases) {
    const Completion got = completeQueueName(c.typed, queues);
    EXPECT_EQ(got.addition, c.addition) << c.typed;
    EXPECT_EQ(got.candidates, c.candidates) << c.typed;
  }
  EXPECT_TRUE(startsWithQueuePrefix("Lp:x"));
  EXPECT_FALSE(startsWithQueuePrefix("lp"));
  EXPECT_FALSE(startsWithQueuePrefix("./lp:x"));
}

}  // namespace
}  // namespace folix
