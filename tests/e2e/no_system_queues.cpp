// No test of the binary may reach the machine's CUPS scheduler or its
// printers: unless a test starts a private scheduler and points the binary
// there, CUPS_SERVER names a socket that does not exist, and nothing of the
// user's own print set-up (LPDEST, PRINTER, lpoptions, port bindings) leaks
// in.
#include <cstdlib>
#include <initializer_list>

namespace {

const bool kNoSystemQueues = [] {
  ::setenv("CUPS_SERVER", "/nonexistent/folix-tests-have-no-cups-server.sock", 1);
  ::setenv("CUPS_SERVERROOT", "/nonexistent/folix-tests", 1);
  for (const char* name : {"LPDEST", "PRINTER", "FOLIX_LPT1", "FOLIX_LPT2"}) ::unsetenv(name);
  return true;
}();

}  // namespace
