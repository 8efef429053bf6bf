// libcups, loaded the first time a print queue is used. Linked in the
// usual way it brings some thirty libraries (TLS, Kerberos, Avahi, D-Bus)
// that the dynamic loader maps and relocates at every start of the program:
// about three quarters of the time a job to a file or a port takes. Each
// call below finds its function in the library once and forwards to it;
// without the library every call fails as a server that cannot be reached
// would.
#include <cups/cups.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

void* cupsLibrary() {
  static void* const handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <typename Function>
Function libraryFunction(const char* name) {
  void* const handle = cupsLibrary();
  return handle == nullptr ? nullptr : reinterpret_cast<Function>(::dlsym(handle, name));
}

}  // namespace

// The function of the library with this one's name and type, or fallback.
#define FOLIX_FORWARD(name, fallback, ...)                                \
  static const auto function = libraryFunction<decltype(&::name)>(#name); \
  return function != nullptr ? function(__VA_ARGS__) : (fallback)

#define FOLIX_FORWARD_VOID(name, ...)                                     \
  static const auto function = libraryFunction<decltype(&::name)>(#name); \
  if (function != nullptr) function(__VA_ARGS__)

extern "C" {

ipp_status_t cupsCancelJob2(http_t* http, const char* name, int jobId, int purge) {
  FOLIX_FORWARD(cupsCancelJob2, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, http, name, jobId, purge);
}

int cupsCreateJob(http_t* http, const char* name, const char* title, int optionCount, cups_option_t* options) {
  FOLIX_FORWARD(cupsCreateJob, 0, http, name, title, optionCount, options);
}

ipp_t* cupsDoRequest(http_t* http, ipp_t* request, const char* resource) {
  static const auto function = libraryFunction<decltype(&::cupsDoRequest)>("cupsDoRequest");
  if (function != nullptr) return function(http, request, resource);
  // The library frees the request whatever happens; so does this.
  return nullptr;
}

http_encryption_t cupsEncryption(void) { FOLIX_FORWARD(cupsEncryption, HTTP_ENCRYPTION_IF_REQUESTED); }

ipp_status_t cupsFinishDocument(http_t* http, const char* name) {
  FOLIX_FORWARD(cupsFinishDocument, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, http, name);
}

ipp_status_t cupsLastError(void) { FOLIX_FORWARD(cupsLastError, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE); }

const char* cupsLastErrorString(void) { FOLIX_FORWARD(cupsLastErrorString, "libcups.so.2 cannot be loaded"); }

const char* cupsServer(void) { FOLIX_FORWARD(cupsServer, "/run/cups/cups.sock"); }

void cupsSetPasswordCB2(cups_password_cb2_t callback, void* userData) {
  FOLIX_FORWARD_VOID(cupsSetPasswordCB2, callback, userData);
}

http_status_t cupsStartDocument(http_t* http, const char* name, int jobId, const char* document, const char* format,
                                int lastDocument) {
  FOLIX_FORWARD(cupsStartDocument, HTTP_STATUS_ERROR, http, name, jobId, document, format, lastDocument);
}

http_status_t cupsWriteRequestData(http_t* http, const char* buffer, size_t length) {
  FOLIX_FORWARD(cupsWriteRequestData, HTTP_STATUS_ERROR, http, buffer, length);
}

http_uri_status_t httpAssembleURIf(http_uri_coding_t encoding, char* uri, int uriLength, const char* scheme,
                                   const char* username, const char* host, int port, const char* resourceFormat, ...) {
  // The variable arguments are formatted here for the fixed-argument form.
  char resource[1024];
  va_list arguments;
  va_start(arguments, resourceFormat);
  const int written = std::vsnprintf(resource, sizeof resource, resourceFormat, arguments);
  va_end(arguments);
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof resource) return HTTP_URI_STATUS_BAD_RESOURCE;
  FOLIX_FORWARD(httpAssembleURI, HTTP_URI_STATUS_BAD_ARGUMENTS, encoding, uri, uriLength, scheme, username, host, port,
                resource);
}

void httpClose(http_t* http) { FOLIX_FORWARD_VOID(httpClose, http); }

http_t* httpConnect2(const char* host, int port, http_addrlist_t* addresses, int family, http_encryption_t encryption,
                     int blocking, int milliseconds, int* cancel) {
  FOLIX_FORWARD(httpConnect2, nullptr, host, port, addresses, family, encryption, blocking, milliseconds, cancel);
}

void httpSetTimeout(http_t* http, double timeout, http_timeout_cb_t callback, void* userData) {
  FOLIX_FORWARD_VOID(httpSetTimeout, http, timeout, callback, userData);
}

ipp_attribute_t* ippAddInteger(ipp_t* ipp, ipp_tag_t group, ipp_tag_t valueTag, const char* name, int value) {
  FOLIX_FORWARD(ippAddInteger, nullptr, ipp, group, valueTag, name, value);
}

ipp_attribute_t* ippAddString(ipp_t* ipp, ipp_tag_t group, ipp_tag_t valueTag, const char* name, const char* language,
                              const char* value) {
  FOLIX_FORWARD(ippAddString, nullptr, ipp, group, valueTag, name, language, value);
}

ipp_attribute_t* ippAddStrings(ipp_t* ipp, ipp_tag_t group, ipp_tag_t valueTag, const char* name, int valueCount,
                               const char* language, const char* const* values) {
  FOLIX_FORWARD(ippAddStrings, nullptr, ipp, group, valueTag, name, valueCount, language, values);
}

void ippDelete(ipp_t* ipp) { FOLIX_FORWARD_VOID(ippDelete, ipp); }

ipp_attribute_t* ippFindAttribute(ipp_t* ipp, const char* name, ipp_tag_t type) {
  FOLIX_FORWARD(ippFindAttribute, nullptr, ipp, name, type);
}

int ippGetBoolean(ipp_attribute_t* attribute, int element) { FOLIX_FORWARD(ippGetBoolean, 0, attribute, element); }

int ippGetCount(ipp_attribute_t* attribute) { FOLIX_FORWARD(ippGetCount, 0, attribute); }

int ippGetInteger(ipp_attribute_t* attribute, int element) { FOLIX_FORWARD(ippGetInteger, 0, attribute, element); }

const char* ippGetString(ipp_attribute_t* attribute, int element, const char** language) {
  FOLIX_FORWARD(ippGetString, nullptr, attribute, element, language);
}

ipp_t* ippNewRequest(ipp_op_t operation) { FOLIX_FORWARD(ippNewRequest, nullptr, operation); }

int ippPort(void) { FOLIX_FORWARD(ippPort, 631); }

}  // extern "C"
