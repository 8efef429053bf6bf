// Whether the user's locale can show UTF-8, decided as careful programs do:
// from the character set of the locale that the environment names.
#pragma once

#include <string>
#include <string_view>

namespace folix {

// True when the environment's LC_CTYPE locale uses UTF-8. The locale is
// taken only to ask its character set and then put back, so nothing else
// of the program (numbers, letter case) follows it. A locale that the
// system does not have is judged by its name.
bool localeUsesUtf8();

// The character set of the environment's LC_CTYPE locale when it is
// neither UTF-8 nor ASCII ("ISO-8859-1" for de_DE.ISO-8859-1), the
// encoding a user of that locale writes texts in; empty otherwise. A locale
// that the system does not have is judged by its name, as above.
std::string localeTextEncoding();

// True when name (a character set such as "UTF-8", or a locale name such as
// "en_US.utf8") names UTF-8, in any letter case.
bool namesUtf8(std::string_view name);

}  // namespace folix
