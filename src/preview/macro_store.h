// The macros a stream defines, by their identifiers. Temporary macros go
// with a reset, permanent ones stay; a body never changes while it runs,
// since a macro may hold no macro command but execute and call.
#pragma once

#include <map>
#include <string>

namespace folix::preview {

class MacroStore {
 public:
  // The body of macro id, or null when there is none.
  const std::string* find(int id) const;
  // A new macro is temporary; it replaces any macro of the same id.
  void define(int id, std::string body) { macros_[id] = Macro{std::move(body), false}; }
  void remove(int id) { macros_.erase(id); }
  void removeAll() { macros_.clear(); }
  void removeTemporary();
  void setPermanent(int id, bool permanent);

 private:
  struct Macro {
    std::string body;
    bool permanent = false;
  };
  std::map<int, Macro> macros_;
};

}  // namespace folix::preview
