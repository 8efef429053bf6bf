#include "os/system_paper.h"

#include <langinfo.h>
#include <locale.h>
#include <paper.h>

#include <cstdint>
#include <cstdlib>

namespace folix {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// glibc gives the paper's sides as numbers in the pointer nl_langinfo
// returns.
int langinfoNumber(nl_item item, locale_t locale) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(item, locale)));
}

}  // namespace

std::optional<std::string> libpaperName() {
  paperinit();
  char* name = systempapername();
  std::optional<std::string> result;
  if (name != nullptr) {
    result = name;
    std::free(name);
  }
  paperdone();
  return result;
}

std::optional<PaperMillimetres> localePaper() {
  std::string name = environment("LC_ALL");
  if (name.empty()) name = environment("LC_PAPER");
  if (name.empty()) name = environment("LANG");
  if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return std::nullopt;
  const locale_t locale = newlocale(LC_PAPER_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return std::nullopt;
  const PaperMillimetres paper{langinfoNumber(_NL_PAPER_WIDTH, locale), langinfoNumber(_NL_PAPER_HEIGHT, locale)};
  freelocale(locale);
  return paper;
}

}  // namespace folix
