#include "job/name_completion.h"

#include <algorithm>

#include "os/home_folder.h"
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

// The length of the start that every name shares with the first, letter
// case aside, cut back to a whole character where they part inside one;
// never less than keep.
std::size_t sharedStart(const std::vector<std::string>& names, std::size_t keep) {
  std::size_t shared = names.front().size();
  for (const std::string& name : names) {
    std::size_t i = 0;
    while (i < shared && i < name.size() && lowerAscii(name[i]) == lowerAscii(names.front()[i])) ++i;
    shared = i;
  }
  while (shared > keep && shared < names.front().size() &&
         (static_cast<unsigned char>(names.front()[shared]) & 0xC0) == 0x80) {
    --shared;
  }
  return std::max(shared, keep);
}

}  // namespace

bool startsWithQueuePrefix(std::string_view typed) { return startsWithIgnoringCase(typed, "lp:"); }

Completion completeQueueName(std::string_view typed, const std::vector<std::string>& queues) {
  Completion completion;
  if (!startsWithQueuePrefix(typed)) return completion;
  const std::string_view partial = typed.substr(3);
  std::vector<std::string> names;
  for (const std::string& queue : queues) {
    if (startsWithIgnoringCase(queue, partial)) names.push_back(queue);
  }
  if (names.empty()) return completion;
  std::sort(names.begin(), names.end());
  const std::size_t shared = sharedStart(names, partial.size());
  completion.addition = names.front().substr(partial.size(), shared - partial.size());
  completion.candidates = std::move(names);
  return completion;
}

Completion completeName(System& system, std::string_view typed, const TextValue& home) {
  // "~" is the home folder itself: Tab names it as a folder.
  if (typed == "~" && !home.empty()) return {"/", {"~/"}};
  const std::size_t separator = typed.find_last_of("/\\");
  const std::string_view folderPart =
      separator == std::string_view::npos ? std::string_view{} : typed.substr(0, separator + 1);
  const std::string_view partial = typed.substr(folderPart.size());
  std::string folder = resolveName(system, withHomeFolder(TextValue(folderPart), home));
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

  // Candidates that part inside a multi-byte character share only its start.
  const std::size_t shared = sharedStart(names, partial.size());
  std::string prefix = folder;
  if (prefix.back() != '/') prefix.push_back('/');
  if (shared > partial.size()) completion.addition = names.front().substr(partial.size(), shared - partial.size());
  for (const std::string& name : names)
    completion.candidates.push_back(isFolder(system, prefix + name) ? name + "/" : name);
  if (names.size() == 1 && completion.candidates.front().back() == '/') completion.addition += "/";
  return completion;
}

}  // namespace folix
