// A fresh folder per test, removed afterwards, with small file helpers.
#pragma once

#include <string>
#include <string_view>

namespace folix::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(std::string_view name) const;
  // Creates or replaces the file name with bytes; returns its full path.
  std::string write(std::string_view name, std::string_view bytes) const;
  // The whole content of the file name (a full path or a name in here).
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

// Makes dir the working folder for as long as it lives.
class ScopedWorkingDir {
 public:
  explicit ScopedWorkingDir(const std::string& dir);
  ~ScopedWorkingDir();
  ScopedWorkingDir(const ScopedWorkingDir&) = delete;
  ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

 private:
  std::string previous_;
};

}  // namespace folix::testing
