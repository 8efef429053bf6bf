#include "output/queue_names.h"

#include <dlfcn.h>

namespace folix {

namespace {

// ippFindNextAttribute is not among the functions the queues need
// (cups_library.h); it is looked up in the library those have loaded.
using FindNext = decltype(&::ippFindNextAttribute);

FindNext findNextAttribute() {
  void* const handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  const auto found = reinterpret_cast<FindNext>(::dlsym(handle, "ippFindNextAttribute"));
  // The library stays loaded: cupsLibrary() holds it too.
  ::dlclose(handle);
  return found;
}

}  // namespace

std::vector<std::string> queueNames(const QueueServer& server, std::chrono::milliseconds limit) {
  std::vector<std::string> names;
  QueueConnection connection;
  // Half of the time for the connect, and the other half (the limit of
  // every later wait) for the answer.
  if (!connection.connect(server, limit / 2).ok()) return names;
  const CupsLibrary& cups = connection.cups();
  const FindNext findNext = findNextAttribute();
  if (findNext == nullptr) return names;
  ipp_t* request = cups.newRequest(IPP_OP_CUPS_GET_PRINTERS);
  cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  ipp_t* response = connection.exchange(request, "/");
  if (response == nullptr) return names;
  if (!ippFailed(cups.lastError())) {
    for (ipp_attribute_t* a = cups.findAttribute(response, "printer-name", IPP_TAG_NAME); a != nullptr;
         a = findNext(response, "printer-name", IPP_TAG_NAME)) {
      if (const char* name = cups.getString(a, 0, nullptr); name != nullptr && *name != '\0') names.emplace_back(name);
    }
  }
  cups.deleteIpp(response);
  return names;
}

}  // namespace folix
