#include "printer/paper_table.h"

#include "os/name_resolution.h"

namespace folix {

const PaperType& layoutOf(PaperSize size) {
  for (const PaperType& type : paperTypes) {
    if (type.size == size) return type;
  }
  return paperTypes[0];
}

Paper paperNamed(std::string_view name) {
  for (const PaperType& type : paperTypes) {
    if (sameNameIgnoringCase(name, type.name)) return {type.size, std::string(name)};
  }
  return {PaperSize::other, std::string(name)};
}

Paper choosePaper(const std::optional<std::string>& libpaperName, const std::optional<PaperMillimetres>& localePaper) {
  if (libpaperName && !libpaperName->empty()) return paperNamed(*libpaperName);
  if (localePaper) {
    const PaperMillimetres m = *localePaper;
    for (const PaperType& type : paperTypes) {
      if (m.width == type.millimetres.width && m.height == type.millimetres.height) {
        return {type.size, std::string(type.name)};
      }
    }
    return {PaperSize::other, std::to_string(m.width) + "x" + std::to_string(m.height) + " mm"};
  }
  return {PaperSize::letter, "letter"};
}

}  // namespace folix
