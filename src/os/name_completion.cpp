#include "os/name_completion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "os/name_resolution.h"

namespace folix {

namespace {

char lowered(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && sameNameIgnoringCase(name.substr(0, prefix.size()), prefix);
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

NameCompletion completeName(std::string_view typed) {
  const std::size_t separator = typed.find_last_of("/\\");
  const std::string_view folderPart =
      separator == std::string_view::npos ? std::string_view{} : typed.substr(0, separator + 1);
  const std::string_view partial = typed.substr(folderPart.size());
  std::string folder = resolveName(folderPart);
  if (folder.empty()) folder.push_back('.');

  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (name.front() == '.' && (partial.empty() || partial.front() != '.')) continue;
      if (startsWithIgnoringCase(name, partial)) names.emplace_back(name);
    }
    ::closedir(dir);
  }
  NameCompletion completion;
  if (names.empty()) return completion;
  std::sort(names.begin(), names.end());

  std::size_t shared = names.front().size();
  for (const std::string& name : names) {
    std::size_t i = 0;
    while (i < shared && i < name.size() && lowered(name[i]) == lowered(names.front()[i])) ++i;
    shared = i;
  }
  // Candidates that part inside a multi-byte character share only its start.
  while (shared > partial.size() && shared < names.front().size() &&
         (static_cast<unsigned char>(names.front()[shared]) & 0xC0) == 0x80) {
    --shared;
  }
  std::string prefix = folder;
  if (prefix.back() != '/') prefix.push_back('/');
  if (shared > partial.size()) completion.addition = names.front().substr(partial.size(), shared - partial.size());
  for (const std::string& name : names) completion.candidates.push_back(isFolder(prefix + name) ? name + "/" : name);
  if (names.size() == 1 && completion.candidates.front().back() == '/') completion.addition += "/";
  return completion;
}

}  // namespace folix
