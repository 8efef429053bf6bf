#include "text/page_characters.h"

#include <iconv.h>
#include <locale.h>
#include <utf8proc.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "text/code_pages.h"
#include "text/utf8.h"

namespace folix {

namespace {

PrintedForm formOf(Rendering rendering, std::initializer_list<char32_t> text) {
  PrintedForm form;
  form.rendering = rendering;
  for (const char32_t c : text) form.text[form.length++] = c;
  return form;
}

bool isMark(char32_t c) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

constexpr auto kCompose = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

int combiningClass(char32_t c) { return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->combining_class; }

// The hyphens and dashes that code page 1252 lacks (it holds U+2013 and
// U+2014), and the minus sign: "-" for each.
bool isDashToHyphen(char32_t c) { return (c >= 0x2010 && c <= 0x2015) || c == 0x2212; }

// The code point's canonical decomposition into out; 0 when it has none.
// A singleton counts (U+0341 is U+0301), as NFC takes it.
std::size_t decomposition(char32_t c, utf8proc_int32_t* out, std::size_t room) {
  int boundary = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(c), out, static_cast<utf8proc_ssize_t>(room), UTF8PROC_DECOMPOSE, &boundary);
  if (n < 1 || static_cast<std::size_t>(n) > room) return 0;
  if (n == 1 && static_cast<char32_t>(out[0]) == c) return 0;
  return static_cast<std::size_t>(n);
}

bool isLetter(char32_t c) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
}

// A letter with marks as the nearest held letter: the letter with as many
// of its marks (in canonical order) as compose into a held character, down
// to the letter alone. 0 when the character is no letter with marks (a
// sign with a stroke through it, such as "≠", means something else without
// it) or its letter is not held.
char32_t nearestComposed(char32_t c) {
  if (!isLetter(c)) return 0;
  utf8proc_int32_t parts[16];
  const std::size_t n = decomposition(c, parts, 16);
  if (n == 0) return 0;
  for (std::size_t k = n - 1; k >= 1; --k) {
    utf8proc_int32_t prefix[16];
    std::memcpy(prefix, parts, k * sizeof(utf8proc_int32_t));
    const utf8proc_ssize_t composed = utf8proc_normalize_utf32(prefix, static_cast<utf8proc_ssize_t>(k), kCompose);
    if (composed == 1 && heldByACodePage(static_cast<char32_t>(prefix[0]))) return static_cast<char32_t>(prefix[0]);
  }
  return 0;
}

// The C library's transliteration, which follows the locale's tables: the
// C.UTF-8 locale's are taken, whatever the user's locale is, so that every
// run prints a character the same way.
class Transliteration {
 public:
  Transliteration() {
    locale_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (locale_ == static_cast<locale_t>(nullptr)) {
      locale_ = ::newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    }
    toLatin1_ = ::iconv_open("CP1252//TRANSLIT", "UTF-32LE");
    toPc437_ = ::iconv_open("IBM437//TRANSLIT", "UTF-32LE");
  }
  ~Transliteration() {
    if (toLatin1_ != invalid()) ::iconv_close(toLatin1_);
    if (toPc437_ != invalid()) ::iconv_close(toPc437_);
    if (locale_ != static_cast<locale_t>(nullptr)) ::freelocale(locale_);
  }
  Transliteration(const Transliteration&) = delete;
  Transliteration& operator=(const Transliteration&) = delete;

  // A stand-in that one code page holds, or an empty form.
  PrintedForm of(char32_t c) {
    const locale_t before = locale_ != static_cast<locale_t>(nullptr) ? ::uselocale(locale_) : nullptr;
    PrintedForm form = through(toLatin1_, CodePage::windowsLatin1, c);
    if (form.length == 0) form = through(toPc437_, CodePage::pc437, c);
    if (before != static_cast<locale_t>(nullptr)) ::uselocale(before);
    return form;
  }

 private:
  static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

  static PrintedForm through(iconv_t convert, CodePage page, char32_t c) {
    PrintedForm form;
    if (convert == invalid()) return form;
    unsigned char in[4] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                           static_cast<unsigned char>((c >> 16) & 0xFF), static_cast<unsigned char>(c >> 24)};
    char out[32];
    char* inPtr = reinterpret_cast<char*>(in);
    char* outPtr = out;
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    const std::size_t done = ::iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv(convert, nullptr, nullptr, nullptr, nullptr);
    if (done == static_cast<std::size_t>(-1) || inLeft != 0) return form;
    std::size_t first = 0;
    std::size_t end = sizeof out - outLeft;
    // " 1/3 " for "⅓": the blanks that set it apart from the text around.
    while (first < end && out[first] == ' ') ++first;
    while (end > first && out[end - 1] == ' ') --end;
    // "?" is what the converter gives where it knows nothing.
    if (end == first || end - first > kLongestStandIn || (end - first == 1 && out[first] == '?')) return form;
    for (std::size_t i = first; i < end; ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (b < 0x20 || b == 0x7F) return PrintedForm{};
      const char32_t printed = characterOfByte(page, b);
      if (b >= 0x80 && (printed == 0 || !heldByACodePage(printed))) return PrintedForm{};
      form.text[form.length++] = printed;
    }
    form.rendering = Rendering::nearest;
    return form;
  }

  locale_t locale_ = static_cast<locale_t>(nullptr);
  iconv_t toLatin1_ = invalid();
  iconv_t toPc437_ = invalid();
};

// The stand-ins, worked out once a character (the transliteration is slow).
PrintedForm standInOf(char32_t c) {
  static std::mutex lock;
  static std::unordered_map<char32_t, PrintedForm> known;
  static Transliteration transliteration;
  const std::lock_guard<std::mutex> held(lock);
  if (const auto it = known.find(c); it != known.end()) return it->second;
  PrintedForm form;
  if (isDashToHyphen(c)) {
    form = formOf(Rendering::nearest, {U'-'});
  } else if (const char32_t letter = nearestComposed(c); letter != 0) {
    form = formOf(Rendering::nearest, {letter});
  } else {
    form = transliteration.of(c);
    if (form.length == 0) form = formOf(Rendering::question, {U'?'});
  }
  known.emplace(c, form);
  return form;
}

}  // namespace

PrintedForm printedFormOf(char32_t c) {
  if ((c >= 0x20 && c < 0x7F) || heldByACodePage(c)) return formOf(Rendering::itself, {c});
  if (isControl(c)) return formOf(Rendering::controlLeftOut, {});
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return formOf(Rendering::question, {U'?'});
  const int width = unicodeWidth(c);
  if (width == 0) {
    const bool showsNothing = utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->ignorable || !isMark(c);
    return formOf(showsNothing ? Rendering::unseen : Rendering::markLeftOut, {});
  }
  if (width == 2) return formOf(Rendering::question, {U'?', U' '});
  return standInOf(c);
}

void MarkComposer::add(char32_t c, PrintedSink& sink) {
  // A mark joins the character before it; anything else starts anew.
  if (count_ == 0 || count_ == pending_.size() || combiningClass(c) == 0) flush(sink);
  pending_[count_++] = c;
}

void MarkComposer::flush(PrintedSink& sink) {
  if (count_ == 0) return;
  const std::size_t count = count_;
  count_ = 0;
  if (count == 1) {
    sink.print(printedFormOf(pending_[0]));
    return;
  }
  // Composed, the character must take the columns its parts take alone:
  // the column rule counts them one by one.
  int alone = 0;
  for (std::size_t i = 0; i < count; ++i) alone += printedFormOf(pending_[i]).columns();
  constexpr std::size_t room = 4 * (kMostMarks + 1);
  utf8proc_int32_t parts[room];
  std::size_t n = 0;
  bool fits = true;
  for (std::size_t i = 0; i < count && fits; ++i) {
    const std::size_t k = decomposition(pending_[i], parts + n, room - n);
    if (k == 0) {
      fits = n < room;
      if (fits) parts[n++] = static_cast<utf8proc_int32_t>(pending_[i]);
    } else {
      n += k;
    }
  }
  if (fits) {
    // Canonical order: the marks after a character sorted by their
    // combining class, those of one class keeping theirs.
    for (std::size_t i = 1; i < n; ++i) {
      const utf8proc_int32_t mark = parts[i];
      const int cls = combiningClass(static_cast<char32_t>(mark));
      std::size_t j = i;
      while (cls != 0 && j > 0 && combiningClass(static_cast<char32_t>(parts[j - 1])) > cls) {
        parts[j] = parts[j - 1];
        --j;
      }
      parts[j] = mark;
    }
    const utf8proc_ssize_t composed = utf8proc_normalize_utf32(parts, static_cast<utf8proc_ssize_t>(n), kCompose);
    int columns = 0;
    for (utf8proc_ssize_t i = 0; i < composed; ++i) columns += printedFormOf(static_cast<char32_t>(parts[i])).columns();
    if (composed > 0 && columns == alone) {
      for (utf8proc_ssize_t i = 0; i < composed; ++i) sink.print(printedFormOf(static_cast<char32_t>(parts[i])));
      return;
    }
  }
  for (std::size_t i = 0; i < count; ++i) sink.print(printedFormOf(pending_[i]));
}

}  // namespace folix
