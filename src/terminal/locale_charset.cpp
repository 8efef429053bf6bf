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

namespace {

// The character set the environment's LC_CTYPE locale uses, or where the
// system lacks that locale, what follows the "." of its name ("" for none).
std::string localeCharacterSet() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  std::string set;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset != nullptr) set = codeset;
  } else {
    // The first of these that is set names the locale in force.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        const std::string name = value;
        const std::size_t dot = name.find('.');
        if (dot != std::string::npos) set = name.substr(dot + 1, name.find('@', dot) - dot - 1);
        // A name such as "en_US.utf8" that is no locale of the system.
        if (namesUtf8(name)) set = "UTF-8";
        break;
      }
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return set;
}

bool namesAscii(std::string_view name) {
  for (const std::string_view ascii : {"ANSI_X3.4-1968", "ASCII", "US-ASCII"}) {
    if (sameNameIgnoringCase(name, ascii)) return true;
  }
  return false;
}

}  // namespace

bool localeUsesUtf8() { return namesUtf8(localeCharacterSet()); }

std::string localeTextEncoding() {
  // Most names say it at once, without loading the locale (which takes a
  // measurable part of the start of a job).
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name = value;
    if (namesUtf8(name) || name == "C" || name == "POSIX") return {};
    break;
  }
  const std::string set = localeCharacterSet();
  if (set.empty() || namesUtf8(set) || namesAscii(set)) return {};
  return set;
}

}  // namespace folix
