#include "output/cups_library.h"

#include <dlfcn.h>

namespace folix {

namespace {

template <typename Function>
bool find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  return function != nullptr;
}

const CupsLibrary* load() {
  void* const handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static CupsLibrary library{};
  CupsLibrary& l = library;
  const bool complete =
      find(handle, "cupsCancelJob2", l.cancelJob2) && find(handle, "cupsCreateJob", l.createJob) &&
      find(handle, "cupsDoRequest", l.doRequest) && find(handle, "cupsEncryption", l.encryption) &&
      find(handle, "cupsFinishDocument", l.finishDocument) && find(handle, "cupsLastError", l.lastError) &&
      find(handle, "cupsLastErrorString", l.lastErrorString) && find(handle, "cupsServer", l.server) &&
      find(handle, "cupsSetPasswordCB2", l.setPasswordCB2) && find(handle, "cupsStartDocument", l.startDocument) &&
      find(handle, "cupsWriteRequestData", l.writeRequestData) && find(handle, "cupsAddOption", l.addOption) &&
      find(handle, "cupsFreeOptions", l.freeOptions) && find(handle, "httpAssembleURI", l.assembleUri) &&
      find(handle, "httpClose", l.close) && find(handle, "httpConnect2", l.connect2) &&
      find(handle, "httpSetTimeout", l.setTimeout) && find(handle, "ippAddInteger", l.addInteger) &&
      find(handle, "ippAddString", l.addString) && find(handle, "ippAddStrings", l.addStrings) &&
      find(handle, "ippDelete", l.deleteIpp) && find(handle, "ippFindAttribute", l.findAttribute) &&
      find(handle, "ippFirstAttribute", l.firstAttribute) && find(handle, "ippNextAttribute", l.nextAttribute) &&
      find(handle, "ippGetName", l.getName) && find(handle, "ippGetGroupTag", l.getGroupTag) &&
      find(handle, "ippGetBoolean", l.getBoolean) && find(handle, "ippGetCount", l.getCount) &&
      find(handle, "ippGetInteger", l.getInteger) && find(handle, "ippGetString", l.getString) &&
      find(handle, "ippNewRequest", l.newRequest) && find(handle, "ippPort", l.port);
  return complete ? &library : nullptr;
}

}  // namespace

const CupsLibrary* cupsLibrary() {
  static const CupsLibrary* const library = load();
  return library;
}

}  // namespace folix
