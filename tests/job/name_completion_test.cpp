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

}  // namespace
}  // namespace folix
