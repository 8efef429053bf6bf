#include "os/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace folix {

TextValue homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* account = ::getpwuid(::getuid()); account != nullptr && account->pw_dir != nullptr) {
    return account->pw_dir;
  }
  return {};
}

TextValue withHomeFolder(const TextValue& answer, const TextValue& home) {
  if (home.empty() || answer.empty() || answer.front() != '~') return answer;
  if (trimRight(answer) == "~") return home;
  if (answer.size() < 2 || answer[1] != '/') return answer;
  // "/" as home gives "/notes.txt", not "//notes.txt".
  const TextValue folder = home.size() > 1 && home.back() == '/' ? home.substr(0, home.size() - 1) : home;
  return (folder == "/" ? TextValue{} : folder) + answer.substr(1);
}

}  // namespace folix
