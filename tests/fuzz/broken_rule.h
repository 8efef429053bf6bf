// How the fuzz check stops: at the first rule that does not hold, with the
// rule and the run that broke it on stderr.
#pragma once

#include <string>

namespace folix::fuzz {

// Shown with a broken rule, so that a crash report says what was run.
void setRunDescription(std::string description);
// The workspace's folder, removed before an abort: the fuzzer keeps the
// input that broke the rule in its own artifact file.
void setWorkspaceFolder(std::string folder);

[[noreturn]] void broken(const std::string& rule);
void require(bool holds, const std::string& rule);

}  // namespace folix::fuzz
