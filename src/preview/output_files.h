// Where the drawings go. Each file is written under a temporary name beside
// it and renamed once whole, so that a run that fails leaves no file of its
// own behind; and no output may be the stream being read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace folix::preview {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// The PDF's name when none is given: the input's base name with its
// extension changed to .pdf, in the working folder (a stream read from
// /dev/stdin makes stdin.pdf here, not in /dev).
std::string defaultPdfName(const std::string& input);

// dir/side-001.png, ...: at least three digits, as many as the last needs.
std::string pngName(const std::string& dir, std::size_t number, std::size_t total);

class OutputFiles {
 public:
  explicit OutputFiles(FileIdentity input) : input_(input) {}
  // Removes what the run made unless it was kept.
  ~OutputFiles() { discard(); }
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // The error text when path may not be written: it is the input (by
  // identity: a link, another name) or a folder.
  std::optional<std::string> check(const std::string& path) const;
  // Makes dir unless it is there; the error text when it cannot be.
  std::optional<std::string> makeFolder(const std::string& dir);
  // Makes an empty temporary file beside path, for its writing; its name
  // goes to temporary.
  std::optional<std::string> begin(const std::string& path, std::string& temporary);
  // Gives the temporary file its name.
  std::optional<std::string> commit(const std::string& temporary, const std::string& path);
  // begin, the bytes, commit.
  std::optional<std::string> writeWhole(const std::string& path, const std::string& bytes);

  // The run succeeded: what it made stays.
  void keep();
  // Removes every file the run made, and the folder if it made it.
  void discard();

 private:
  FileIdentity input_;
  std::vector<std::string> temporaries_;
  std::vector<std::string> made_;
  std::string madeFolder_;
};

}  // namespace folix::preview
