#include "os/name_resolution.h"

#include <cerrno>

#include <optional>
#include <vector>

#include "text/text_value.h"

namespace folix {

namespace {

std::string normalized(std::string_view name) {
  std::string text = trimRight(name);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

std::vector<std::string> partsOf(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string joined(const std::string& folder, const std::string& part) {
  if (folder.empty()) return part;
  if (folder == "/") return "/" + part;
  return folder + "/" + part;
}

bool entryExists(System& system, const std::string& path) {
  FileInfo info;
  return !system.statLink(path, info).failed();
}

// The first entry of folder, in byte order, equal to part but for case.
// A folder that cannot be listed for want of descriptors leaves that errno
// in lookupError: its entries are unknown, not absent.
std::optional<std::string> caseInsensitiveEntry(System& system, const std::string& folder, const std::string& part,
                                                int* lookupError) {
  std::vector<std::string> entries;
  if (const SystemResult listed = system.listFolder(folder.empty() ? "." : folder, entries); listed.failed()) {
    if ((listed.error == EMFILE || listed.error == ENFILE) && lookupError != nullptr && *lookupError == 0) {
      *lookupError = listed.error;
    }
    return std::nullopt;
  }
  std::optional<std::string> best;
  for (const std::string& candidate : entries) {
    if (sameNameIgnoringCase(candidate, part) && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

// Resolves the parts one by one; after the first part that has no match the
// rest cannot exist either and stay as given.
std::string resolveParts(System& system, const std::vector<std::string>& parts, std::size_t count, bool absolute,
                         int* lookupError) {
  std::string path = absolute ? "/" : "";
  bool resolving = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& part = parts[i];
    std::string chosen = part;
    if (resolving && part != "." && part != "..") {
      if (!entryExists(system, joined(path, part))) {
        if (auto match = caseInsensitiveEntry(system, path, part, lookupError)) {
          chosen = *match;
        } else {
          resolving = false;
        }
      }
    }
    path = joined(path, chosen);
  }
  return path;
}

}  // namespace

std::string resolveName(System& system, std::string_view name, int* lookupError) {
  if (lookupError != nullptr) *lookupError = 0;
  const std::string text = normalized(name);
  if (text.empty()) return {};
  const std::vector<std::string> parts = partsOf(text);
  if (parts.empty()) return "/";
  return resolveParts(system, parts, parts.size(), text.front() == '/', lookupError);
}

SplitName splitResolvedName(System& system, std::string_view name) {
  const std::string text = normalized(name);
  const std::vector<std::string> parts = partsOf(text);
  const bool absolute = !text.empty() && text.front() == '/';
  if (parts.empty()) return {absolute ? "/" : ".", ""};
  const std::string folder = resolveParts(system, parts, parts.size() - 1, absolute, nullptr);
  return {folder.empty() ? std::string(".") : folder, parts.back()};
}

bool holdsNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

bool hasWildcards(std::string_view name) {
  const std::string text = normalized(name);
  const std::size_t slash = text.rfind('/');
  const std::string_view last =
      slash == std::string::npos ? std::string_view(text) : std::string_view(text).substr(slash + 1);
  return last.find_first_of("*?") != std::string_view::npos;
}

bool wildcardMatch(std::string_view pattern, std::string_view candidate) {
  // Iterative matching with one backtrack point for the latest "*".
  std::size_t p = 0, c = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (c < candidate.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(candidate[c]))) {
      ++p, ++c;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = c;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      c = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace folix
