#include "os/home_folder.h"

#include <gtest/gtest.h>

namespace folix {
namespace {

TEST(HomeFolder, TildeSlashAndTildeAloneStandForHome) {
  const struct {
    const char* answer;
    const char* home;
    const char* name;
  } cases[] = {
      {"~/notes.txt", "/home/ann", "/home/ann/notes.txt"},
      {"~/docs/notes.txt", "/home/ann/", "/home/ann/docs/notes.txt"},
      {"~", "/home/ann", "/home/ann"},
      {"~  ", "/home/ann", "/home/ann"},
      {"~/", "/home/ann", "/home/ann/"},
      {"~/notes.txt", "/", "/notes.txt"},
      // Not read: another user's home, a tilde inside or after blanks, a
      // tilde with "\", and any answer when no home is known.
      {"~ann/notes.txt", "/home/ann", "~ann/notes.txt"},
      {"notes~/x", "/home/ann", "notes~/x"},
      {" ~/notes.txt", "/home/ann", " ~/notes.txt"},
      {"~\\notes.txt", "/home/ann", "~\\notes.txt"},
      {"~/notes.txt", "", "~/notes.txt"},
      {"", "/home/ann", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(withHomeFolder(c.answer, c.home), c.name) << c.answer << " with " << c.home;
}

}  // namespace
}  // namespace folix
