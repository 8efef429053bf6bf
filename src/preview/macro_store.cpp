#include "preview/macro_store.h"

namespace folix::preview {

const std::string* MacroStore::find(int id) const {
  const auto found = macros_.find(id);
  return found == macros_.end() ? nullptr : &found->second.body;
}

void MacroStore::removeTemporary() {
  std::erase_if(macros_, [](const auto& entry) { return !entry.second.permanent; });
}

void MacroStore::setPermanent(int id, bool permanent) {
  if (const auto found = macros_.find(id); found != macros_.end()) found->second.permanent = permanent;
}

}  // namespace folix::preview
