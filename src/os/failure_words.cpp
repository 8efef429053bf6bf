#include "os/failure_words.h"

#include <cerrno>
#include <cstring>

#include "os/name_resolution.h"
#include "text/text_value.h"

namespace folix {

std::string shownName(std::string_view name) { return trimRight(name); }

std::string systemWords(int err) { return std::strerror(err); }

std::string tooLongWords(std::string_view name) {
  return "The name is too long for the system: " + numberText(static_cast<std::int64_t>(shownName(name).size())) +
         " bytes (at most 255 in one part, 4095 in all)";
}

MissingFolder missingFolderOf(System& system, std::string_view name, bool caseBlind) {
  const std::string shown = shownName(name);
  std::string path = shown;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // Each folder on the way ends at a separator; the root and a doubled
  // separator end none.
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (slash == 0 || path[slash - 1] == '/') continue;
    const std::string folder = path.substr(0, slash);
    FileInfo info;
    const SystemResult stat = system.statPath(caseBlind ? resolveName(system, folder) : folder, info);
    if (stat.error == ENOENT || stat.error == ENOTDIR) return {shown.substr(0, slash), false};
    // A folder that cannot be looked at is not known to be missing.
    if (stat.failed()) return {};
    if (!info.folder) return {shown.substr(0, slash), true};
  }
  return {};
}

std::string openFailureWords(System& system, int err, std::string_view name, OpenFor purpose, bool caseBlind) {
  const std::string shown = shownName(name);
  switch (err) {
    case ENOENT:
    case ENOTDIR: {
      const MissingFolder folder = missingFolderOf(system, name, caseBlind);
      if (!folder.name.empty()) {
        return folder.exists ? folder.name + " is not a folder" : "There is no folder " + folder.name;
      }
      return "There is no file " + shown;
    }
    case EISDIR: return shown + " is a folder";
    case EACCES:
    case EPERM:
      return std::string(purpose == OpenFor::reading ? "No permission to read " : "No permission to write ") + shown;
    case EROFS: return shown + " is on a read-only file system";
    case ETXTBSY: return shown + " is a program that is running";
    case EMFILE:
    case ENFILE: return "No file descriptor is free to open " + shown;
    case ENAMETOOLONG: return tooLongWords(name);
    case ENXIO:
    case ENODEV: return "No device answers at " + shown;
    case ETIMEDOUT: return shown + " did not answer in time";
    case ELOOP: return shown + " is a loop of links";
    default: return "Cannot open " + shown + ": " + systemWords(err);
  }
}

}  // namespace folix
