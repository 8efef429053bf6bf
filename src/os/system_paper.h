// The paper the machine names, found the way Linux programs find it.
#pragma once

#include <optional>
#include <string>

namespace folix {

// Millimetres, as the locale's LC_PAPER gives them.
struct PaperMillimetres {
  int width = 0;
  int height = 0;
};

// The name libpaper gives: the PAPERSIZE variable, then the paper
// configuration file; none when it names none.
std::optional<std::string> libpaperName();

// The LC_PAPER of the locale that LC_ALL, LC_PAPER or LANG names (the C
// and POSIX locales express no choice).
std::optional<PaperMillimetres> localePaper();

}  // namespace folix
