// The configuration file: "key = value" lines whose keys are the long
// options' names, read before the command line, which wins over it.
#pragma once

#include <string>
#include <vector>

#include "options/command_line.h"
#include "os/system.h"
#include "text/text_value.h"

namespace folix {

// Where the file is, and whether the user named it.
struct ConfigPlace {
  std::string path;  // empty when there is none to read
  // Named by FOLIX_CONFIG: it must exist.
  bool named = false;
};

// FOLIX_CONFIG when set and not empty; else folix/folix.conf in
// XDG_CONFIG_HOME when that is an absolute path; else .config/folix/folix.conf
// in home (none when home is empty). The arguments are the variables' values
// or null.
ConfigPlace configPlace(const char* folixConfig, const char* xdgConfigHome, const TextValue& home);

struct ConfigFile {
  // The file's options, in the order of its lines.
  std::vector<OptionSetting> settings;
  // Why the file cannot be used, one text a line ("folix.conf line 4:
  // unknown key 'duplx'", then where the file is); empty when it can.
  std::vector<TextValue> refusal;
};

// Reads the file at place through system. Blank lines and lines that start
// with "#" are skipped, and a "#" after a blank starts a comment; every
// other line is "key = value", blanks around either aside. A flag's value
// is yes, no, true, false, on, off, 1 or 0. A file that does not exist (or
// cannot be seen) is none, unless the user named it; one that exists but
// cannot be read, and any line that cannot be read, is refused.
ConfigFile readConfigFile(System& system, const ConfigPlace& place);

}  // namespace folix
