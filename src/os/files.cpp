#include "os/files.h"

#include <cerrno>
#include <vector>

#include "os/failure_words.h"
#include "os/name_resolution.h"
#include "text/text_value.h"

namespace folix {

namespace {

bool isRegularFile(System& system, const std::string& path) {
  FileInfo info;
  return !system.statPath(path, info).failed() && info.regular;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool isPortName(std::string_view name) {
  const std::string trimmed = trimRight(name);
  return sameNameIgnoringCase(trimmed, "LPT1") || sameNameIgnoringCase(trimmed, "LPT2");
}

bool fileExists(System& system, std::string_view name, ErrorNumber* failure) {
  if (trimRight(name).empty() || holdsNul(name) || isPortName(name)) return false;
  if (!hasWildcards(name)) {
    int lookupError = 0;
    const std::string path = resolveName(system, name, &lookupError);
    if (isRegularFile(system, path)) return true;
    if (lookupError != 0 && failure != nullptr) *failure = errorNumberForErrno(lookupError, false);
    return false;
  }

  const SplitName split = splitResolvedName(system, name);
  std::vector<std::string> entries;
  if (const SystemResult listed = system.listFolder(split.folder, entries); listed.failed()) {
    if ((listed.error == EMFILE || listed.error == ENFILE) && failure != nullptr) {
      *failure = errorNumberForErrno(listed.error, false);
    }
    return false;
  }
  for (const std::string& candidate : entries) {
    if (wildcardMatch(split.last, candidate) &&
        isRegularFile(system, split.folder == "/" ? "/" + candidate : split.folder + "/" + candidate)) {
      return true;
    }
  }
  return false;
}

std::string notAFileWords(System& system, std::string_view name) {
  const std::string shown = shownName(name);
  if (holdsNul(name)) return "The name holds a NUL byte";
  if (isPortName(name)) return shown + " is a printer port";
  if (hasWildcards(name)) return "No file matches " + shown;
  const MissingFolder folder = missingFolderOf(system, name, true);
  if (!folder.name.empty()) {
    return folder.exists ? folder.name + " is not a folder" : "There is no folder " + folder.name;
  }
  FileInfo info;
  if (const SystemResult stat = system.statPath(resolveName(system, name), info); stat.failed()) {
    return stat.error == ENAMETOOLONG ? tooLongWords(name) : "There is no file " + shown;
  }
  if (info.folder) return shown + " is a folder";
  return shown + " is not a regular file";
}

bool sameExistingFile(System& system, const std::string& a, const std::string& b) {
  if (a.empty() || b.empty() || holdsNul(a) || holdsNul(b)) return false;
  FileInfo one, two;
  if (system.statPath(a, one).failed() || system.statPath(b, two).failed()) return false;
  return one.device == two.device && one.inode == two.inode;
}

bool isFolderBelowRoot(System& system, const std::string& path) {
  FileInfo info, root;
  if (path.empty() || system.statPath(path, info).failed() || !info.folder) return false;
  if (system.statPath("/", root).failed()) return true;
  return info.device != root.device || info.inode != root.inode;
}

bool isCharacterDevice(System& system, const std::string& path) {
  FileInfo info;
  return !system.statPath(path, info).failed() && info.characterDevice;
}

bool onDeviceFileSystem(System& system, const std::string& path) {
  std::string folder;
  if (system.realPath(folderOf(path), folder).failed()) return false;
  if (folder != "/dev" && folder.rfind("/dev/", 0) != 0) return false;
  FileInfo dev, here;
  if (system.statPath("/dev", dev).failed() || system.statPath(folder, here).failed()) return true;
  return dev.device == here.device;
}

}  // namespace folix
