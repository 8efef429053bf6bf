#include "terminal/terminfo.h"

#include <string>
#include <string_view>

#include "terminal/keyboard.h"

// Last: term.h defines every capability's name (lines, columns, bell ...)
// as a macro.
#include <term.h>

namespace folix {

namespace {

// A string capability of the current entry, or null where it has none.
const char* capability(const char* name) {
  const char* value = ::tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

// The bytes of a capability without its padding ($<5>), which only
// terminals on slow lines ever needed.
std::string withoutPadding(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

// The display moves the cursor with ESC [ row ; column H.
bool hasAnsiCursorAddressing() {
  const char* address = capability("cup");
  if (address == nullptr) return false;
  const char* moved = ::tiparm(address, 4, 9);
  return moved != nullptr && withoutPadding(moved) == "\x1b[5;10H";
}

std::vector<EntryKey> entryKeys() {
  static constexpr struct {
    const char* name;
    int key;
  } kNamed[] = {
      {"kcuu1", key::up},   {"kcud1", key::down},   {"kcub1", key::left}, {"kcuf1", key::right}, {"khome", key::home},
      {"kend", key::end},   {"kich1", key::insert}, {"kdch1", key::del},  {"kpp", key::pageUp},  {"knp", key::pageDown},
      {"kf1", key::f1},     {"kf2", key::f1 - 1},   {"kf3", key::f1 - 2}, {"kf4", key::f1 - 3},  {"kf5", key::f1 - 4},
      {"kf6", key::f1 - 5}, {"kf7", key::f1 - 6},   {"kf8", key::f1 - 7}, {"kf9", key::f1 - 8},  {"kf10", key::f10},
      {"kf11", key::f11},   {"kf12", key::f12},
  };
  std::vector<EntryKey> keys;
  for (const auto& named : kNamed) {
    if (const char* bytes = capability(named.name); bytes != nullptr && *bytes != '\0') {
      keys.push_back({withoutPadding(bytes), named.key});
    }
  }
  return keys;
}

}  // namespace

std::optional<TerminalAbilities> terminalAbilities(const char* term) {
  if (term == nullptr || *term == '\0') return std::nullopt;
  int found = 0;
  // The descriptor only matters to curses' own output, which is never used.
  // setupterm answers 0 (OK) when the entry was found and read.
  if (::setupterm(term, -1, &found) != 0 || found != 1) return std::nullopt;
  std::optional<TerminalAbilities> abilities;
  if (hasAnsiCursorAddressing()) {
    TerminalAbilities can;
    const int colours = ::tigetnum("colors");
    can.colours = colours > 0 ? colours : 0;
    can.bold = capability("bold") != nullptr;
    can.blink = capability("blink") != nullptr;
    can.keys = entryKeys();
    abilities = std::move(can);
  }
  ::del_curterm(cur_term);
  return abilities;
}

}  // namespace folix
