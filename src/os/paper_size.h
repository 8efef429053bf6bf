// The paper the printer holds, found the way Linux programs find it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folix {

enum class PaperSize { letter, a4, other };

struct Paper {
  PaperSize size = PaperSize::letter;
  // As configured ("a4", "letter", "legal", "210x297 mm"), for messages.
  std::string name = "letter";
};

// Millimetres, as the locale's LC_PAPER gives them.
struct PaperMillimetres {
  int width = 0;
  int height = 0;
};

// The paper a libpaper name means; case does not matter.
Paper paperNamed(std::string_view name);

// The choice, in order: the name libpaper gives (the PAPERSIZE variable,
// then the paper configuration file), then the locale's paper, then letter.
// An empty name counts as none.
Paper choosePaper(const std::optional<std::string>& libpaperName, const std::optional<PaperMillimetres>& localePaper);

// What libpaper says, then the LC_PAPER of the locale that LC_ALL, LC_PAPER
// or LANG names (the C and POSIX locales express no choice), then letter.
Paper systemPaper();

}  // namespace folix
