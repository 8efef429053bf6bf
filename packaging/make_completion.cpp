// Writes the bash completion script of the option table into the file its
// argument names: a build step, so that the script offers every option.
#include <fstream>
#include <iostream>

#include "options/completion_script.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: folix_make_completion FILE\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << folix::bashCompletionScript();
  out.close();
  if (!out) {
    std::cerr << "folix_make_completion: " << argv[1] << " could not be written\n";
    return 1;
  }
  return 0;
}
