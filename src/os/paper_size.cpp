#include "os/paper_size.h"

#include <langinfo.h>
#include <locale.h>
#include <paper.h>

#include <cstdint>
#include <cstdlib>

namespace folix {

namespace {

std::string lowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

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

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// glibc gives the paper's sides as numbers in the pointer nl_langinfo
// returns.
int langinfoNumber(nl_item item, locale_t locale) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(item, locale)));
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

}  // namespace

Paper paperNamed(std::string_view name) {
  const std::string lower = lowerCase(name);
  if (lower == "a4") return {PaperSize::a4, std::string(name)};
  if (lower == "letter") return {PaperSize::letter, std::string(name)};
  return {PaperSize::other, std::string(name)};
}

Paper choosePaper(const std::optional<std::string>& libpaperName, const std::optional<PaperMillimetres>& localePaper) {
  if (libpaperName && !libpaperName->empty()) return paperNamed(*libpaperName);
  if (localePaper) {
    const PaperMillimetres m = *localePaper;
    if (m.width == 210 && m.height == 297) return {PaperSize::a4, "a4"};
    if (m.width == 216 && m.height == 279) return {PaperSize::letter, "letter"};
    return {PaperSize::other, std::to_string(m.width) + "x" + std::to_string(m.height) + " mm"};
  }
  return {PaperSize::letter, "letter"};
}

Paper systemPaper() { return choosePaper(libpaperName(), localePaper()); }

}  // namespace folix
