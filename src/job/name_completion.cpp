#include "job/name_completion.h"

#include <algorithm>

#include "os/name_resolution.h"

namespace folix {

namespace {

bool startsWithIgnoringCase(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && sameNameIgnoringCase(name.substr(0, prefix.size()), prefix);
}

bool isFolder(System& system, const std::string& path) {
  FileInfo info;
  return !system.statPath(path, info).failed() && info.folder;
}

}  // namespace

Completion completeName(System& system, std::string_view typed) {
  const std::size_t separator = typed.find_last_of("/\\");
  const std::string_view folderPart =
      separator == std::string_view::npos ? std::string_view{} : typed.substr(0, separator + 1);
  const std::string_view partial = typed.substr(folderPart.size());
  std::string folder = resolveName(system, folderPart);
  if (folder.empty()) folder.push_back('.');

  std::vector<std::string> names;
  std::vector<std::string> entries;
  if (!system.listFolder(folder, entries).failed()) {
    for (const std::string& name : entries) {
      if (name.front() == '.' && (partial.empty() || partial.front() != '.')) continue;
      if (startsWithIgnoringCase(name, partial)) names.push_back(name);
    }
  }
  Completion completion;
  if (names.empty()) return completion;
  std::sort(names.begin(), names.end());

  std::size_t shared = names.front().size();
  for (const std::string& name : names) {
    std::size_t i = 0;
    while (i < shared && i < name.size() && lowerAscii(name[i]) == lowerAscii(names.front()[i])) ++i;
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
  for (const std::string& name : names)
    completion.candidates.push_back(isFolder(system, prefix + name) ? name + "/" : name);
  if (names.size() == 1 && completion.candidates.front().back() == '/') completion.addition += "/";
  return completion;
}

}  // namespace folix
