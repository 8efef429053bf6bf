// The private scheduler's PDF queues: the filters of cups-filters, queues
// made from a PPD, and what the server recorded of a job.
#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/cups_server.h"

namespace folix::testing {

std::string CupsServer::filterObstacle() {
  if (std::string why = obstacle(); !why.empty()) return why;
  if (::access("/usr/lib/cups/filter/pdftopdf", X_OK) != 0) {
    return "cups-filters is not installed (no /usr/lib/cups/filter/pdftopdf)";
  }
  if (::access(kGenericPdfPpd, R_OK) != 0) return std::string("no ") + kGenericPdfPpd + " (cups-filters)";
  return {};
}

void CupsServer::giveFilters() {
  std::filesystem::create_symlink("/usr/lib/cups/filter", folder_ + "/bin/filter");
  // Filters run as the scheduler's user, who must reach them and the
  // spooled files through the folder.
  ::chmod(folder_.c_str(), 0711);
}

bool CupsServer::addQueueWithPpd(const std::string& name, const std::string& ppdPath) {
  std::filesystem::create_directories(queueFolder(name));
  // lpadmin warns that drivers are deprecated, and makes the queue.
  return runTool({"lpadmin", "-p", name, "-E", "-v", "capture:" + queueFolder(name), "-P", ppdPath, "-o",
                  "printer-error-policy=abort-job"});
}

std::map<std::string, std::string> CupsServer::jobAttributes(int id, const std::vector<std::string>& names) const {
  std::map<std::string, std::string> values;
  if (frozen_ || pid_ <= 0) return values;
  http_t* http = httpConnect2(socket_.c_str(), 631, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 2000, nullptr);
  if (http == nullptr) return values;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  std::vector<const char*> wanted;
  for (const std::string& name : names) wanted.push_back(name.c_str());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(wanted.size()),
                nullptr, wanted.data());
  ipp_t* response = cupsDoRequest(http, request, "/");
  for (const std::string& name : names) {
    ipp_attribute_t* a = ippFindAttribute(response, name.c_str(), IPP_TAG_ZERO);
    if (a == nullptr) continue;
    char text[1024];
    ippAttributeString(a, text, sizeof text);
    const std::string all = text;
    values[name] = all.substr(0, all.find(','));
  }
  ippDelete(response);
  httpClose(http);
  return values;
}

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

std::string CupsServer::pageLog() const { return readFile(folder_ + "/log/page_log"); }

std::string CupsServer::jobDocument(int id) const {
  char name[32];
  std::snprintf(name, sizeof name, "/spool/d%05d-001", id);
  return readFile(folder_ + name);
}

}  // namespace folix::testing
