#include "options/config_file.h"

#include <cerrno>
#include <cstring>

namespace folix {

namespace {

// The file's name for the messages: its last part, as a user names it.
TextValue shortName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<bool> flagValue(const TextValue& value) {
  for (const char* yes : {"yes", "true", "on", "1"}) {
    if (sameNameIgnoringCase(value, yes)) return true;
  }
  for (const char* no : {"no", "false", "off", "0"}) {
    if (sameNameIgnoringCase(value, no)) return false;
  }
  return std::nullopt;
}

// The text of a line without its comment and its outer blanks.
TextValue withoutComment(const TextValue& line) {
  TextValue text = trimBlanksAndTabs(line);
  if (text.starts_with("#")) return {};
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '#' && (text[i - 1] == ' ' || text[i - 1] == '\t')) return trimBlanksAndTabs(text.substr(0, i));
  }
  return text;
}

// The setting of one line, or why it cannot be read.
TextValue readLine(const TextValue& text, std::vector<OptionSetting>& settings) {
  const std::size_t equals = text.find('=');
  if (equals == TextValue::npos) return "'" + text + "' is not key = value";
  const TextValue key = trimBlanksAndTabs(text.substr(0, equals));
  const TextValue value = trimBlanksAndTabs(text.substr(equals + 1));
  const LongMatch match = exactLongName(key);
  if (match.row == nullptr || !match.on || !match.row->inConfig) return "unknown key '" + key + "'";
  const OptionRow& row = *match.row;
  OptionChoices tried;
  OptionSetting setting{&row, true, std::nullopt};
  if (row.value == OptionValue::none) {
    const std::optional<bool> on = flagValue(value);
    if (!on) return "'" + key + "' wants yes or no, not '" + value + "'";
    setting.on = *on;
  } else {
    setting.value = value;
  }
  if (const TextValue why = row.set(tried, setting.on, setting.value); !why.empty()) {
    return "'" + key + "' wants " + why;
  }
  settings.push_back(std::move(setting));
  return {};
}

}  // namespace

ConfigPlace configPlace(const char* folixConfig, const char* xdgConfigHome, const TextValue& home) {
  if (folixConfig != nullptr && *folixConfig != 0) return {folixConfig, true};
  if (xdgConfigHome != nullptr && *xdgConfigHome == '/') return {std::string(xdgConfigHome) + "/folix/folix.conf"};
  if (home.empty()) return {};
  return {home + "/.config/folix/folix.conf"};
}

ConfigFile readConfigFile(System& system, const ConfigPlace& place) {
  ConfigFile config;
  if (place.path.empty()) return config;
  std::string content;
  const SystemResult read = readSmallFile(system, place.path, content);
  if (read.failed()) {
    // In the default place, a file that cannot be seen (a home folder that
    // this user may not search, too) is none.
    FileInfo info;
    if (!place.named && (read.error == ENOENT || system.statPath(place.path, info).failed())) return config;
    config.refusal.push_back(shortName(place.path) + ": cannot be read: " + std::strerror(read.error));
    config.refusal.push_back("The file is " + place.path + "; folix --no-config reads none");
    return config;
  }
  std::size_t start = 0;
  for (int number = 1; start < content.size(); ++number) {
    const std::size_t end = std::min(content.find('\n', start), content.size());
    TextValue line = content.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.pop_back();
    const TextValue text = withoutComment(line);
    if (text.empty()) continue;
    if (const TextValue why = readLine(text, config.settings); !why.empty()) {
      config.settings.clear();
      config.refusal.push_back(shortName(place.path) + " line " + numberText(number) + ": " + why);
      config.refusal.push_back("The file is " + place.path + "; its keys are the long options of folix --help");
      return config;
    }
  }
  return config;
}

}  // namespace folix
