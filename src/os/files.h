// Questions about files and folders, asked through the System seam.
#pragma once

#include <string>
#include <string_view>

#include "os/error_number.h"
#include "os/system.h"

namespace folix {

// True when name is "LPT1" or "LPT2" in any letter case, trailing blanks
// aside: the printer ports, never files.
bool isPortName(std::string_view name);

// True when name is an existing regular file (links followed); folders,
// devices, FIFOs, sockets and the port names do not count. "*" and "?" in
// the last part match any file of that folder. When the search could not be
// made for want of free descriptors, the answer is false and failure (if
// given) is set to 67; otherwise failure is left alone.
bool fileExists(System& system, std::string_view name, ErrorNumber* failure = nullptr);

// True when both paths reach one existing file or device (another spelling,
// a link): opening one for output would empty the other.
bool sameExistingFile(System& system, const std::string& a, const std::string& b);

// True when path is an existing folder other than the root.
bool isFolderBelowRoot(System& system, const std::string& path);

bool isCharacterDevice(System& system, const std::string& path);

// True when path would be a new entry on the file system of /dev (file
// systems mounted below /dev, such as /dev/shm, are ordinary places).
bool onDeviceFileSystem(System& system, const std::string& path);

}  // namespace folix
