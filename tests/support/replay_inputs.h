// Runs a fuzzer's check on saved inputs, with any compiler: every file
// named, and every file of every folder named (dot files left out). The
// program's fuzz check and the previewer's share it; it needs nothing but
// the standard library, so the previewer's stays apart from the program.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace folix::fuzz {

template <typename Check>
int replayInputs(int argc, char** argv, Check check) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s file-or-folder...\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path named(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(named, error)) {
      std::vector<std::filesystem::path> inFolder;
      for (const auto& entry : std::filesystem::directory_iterator(named)) {
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with(".")) {
          inFolder.push_back(entry.path());
        }
      }
      std::sort(inFolder.begin(), inFolder.end());
      inputs.insert(inputs.end(), inFolder.begin(), inFolder.end());
    } else if (std::filesystem::is_regular_file(named, error)) {
      inputs.push_back(named);
    } else {
      // A misspelt folder must not pass as "nothing to replay".
      std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
      return 2;
    }
  }
  for (const auto& path : inputs) {
    std::fprintf(stderr, "replaying %s\n", path.string().c_str());
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    check(content.str());
  }
  std::printf("%zu inputs replayed, every rule held\n", inputs.size());
  return 0;
}

}  // namespace folix::fuzz
