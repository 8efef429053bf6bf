// The paper the printer holds: the choice among libpaper's name, the
// locale's paper and letter (printer/paper.h), and where the machine names
// them (os/system_paper.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "os/system_paper.h"
#include "printer/paper_table.h"
#include "support/temp_dir.h"

namespace folix {
namespace {

TEST(PaperSize, ChoiceInOrder) {
  const PaperMillimetres a4{210, 297};
  const PaperMillimetres letter{216, 279};
  const struct {
    const char* what;
    std::optional<std::string> libpaper;
    std::optional<PaperMillimetres> locale;
    PaperSize size;
    std::string name;
  } cases[] = {
      {"libpaper a4", "a4", std::nullopt, PaperSize::a4, "a4"},
      {"libpaper A4", "A4", std::nullopt, PaperSize::a4, "A4"},
      {"libpaper letter over an A4 locale", "letter", a4, PaperSize::letter, "letter"},
      {"libpaper legal", "legal", letter, PaperSize::other, "legal"},
      {"empty name: the locale decides", "", a4, PaperSize::a4, "a4"},
      {"no name: an A4 locale", std::nullopt, a4, PaperSize::a4, "a4"},
      {"no name: a letter locale", std::nullopt, letter, PaperSize::letter, "letter"},
      {"no name: another locale size", std::nullopt, PaperMillimetres{250, 353}, PaperSize::other, "250x353 mm"},
      {"nothing at all", std::nullopt, std::nullopt, PaperSize::letter, "letter"},
  };
  for (const auto& c : cases) {
    const Paper p = choosePaper(c.libpaper, c.locale);
    EXPECT_EQ(p.size, c.size) << c.what;
    EXPECT_EQ(p.name, c.name) << c.what;
  }
}

// Restores an environment variable when it goes.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(PaperSize, FromTheSystem) {
  const testing::TempDir dir;
  const std::string a4File = dir.write("papersize-a4", "a4\n");
  const std::string missing = dir.file("no-papersize");
  const struct {
    const char* what;
    const char* papersize;
    const char* paperconf;
    PaperSize size;
    std::string name;
  } cases[] = {
      {"PAPERSIZE a4", "a4", missing.c_str(), PaperSize::a4, "a4"},
      {"PAPERSIZE letter over an a4 file", "letter", a4File.c_str(), PaperSize::letter, "letter"},
      {"PAPERSIZE legal", "legal", missing.c_str(), PaperSize::other, "legal"},
      {"the paper file", nullptr, a4File.c_str(), PaperSize::a4, "a4"},
      {"neither, C locale", nullptr, missing.c_str(), PaperSize::letter, "letter"},
  };
  const ScopedVariable noLcAll("LC_ALL", nullptr);
  const ScopedVariable noLcPaper("LC_PAPER", nullptr);
  const ScopedVariable cLocale("LANG", "C");
  for (const auto& c : cases) {
    const ScopedVariable papersize("PAPERSIZE", c.papersize);
    const ScopedVariable paperconf("PAPERCONF", c.paperconf);
    const Paper p = choosePaper(libpaperName(), localePaper());
    EXPECT_EQ(p.size, c.size) << c.what;
    EXPECT_EQ(p.name, c.name) << c.what;
  }
}

}  // namespace
}  // namespace folix
