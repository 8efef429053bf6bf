#include "fuzz/broken_rule.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace folix::fuzz {

namespace {

std::string runDescription;
std::string workspaceFolder;

}  // namespace

void setRunDescription(std::string description) { runDescription = std::move(description); }
void setWorkspaceFolder(std::string folder) { workspaceFolder = std::move(folder); }

[[noreturn]] void broken(const std::string& rule) {
  std::fprintf(stderr, "\nfolix fuzz: broken rule: %s\n  run: %s\n", rule.c_str(), runDescription.c_str());
  std::fflush(stderr);
  if (!workspaceFolder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(workspaceFolder, ignored);
  }
  std::abort();
}

void require(bool holds, const std::string& rule) {
  if (!holds) broken(rule);
}

}  // namespace folix::fuzz
