#include "terminal/locale_charset.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "os/name_resolution.h"

namespace folix {

bool namesUtf8(std::string_view name) {
  for (std::size_t i = 0; i + 4 <= name.size(); ++i) {
    if (sameNameIgnoringCase(name.substr(i, 4), "utf8")) return true;
    if (i + 5 <= name.size() && sameNameIgnoringCase(name.substr(i, 5), "utf-8")) return true;
  }
  return false;
}

bool localeUsesUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    utf8 = codeset != nullptr && namesUtf8(codeset);
  } else {
    // The first of these that is set names the locale in force.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        utf8 = namesUtf8(value);
        break;
      }
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace folix
