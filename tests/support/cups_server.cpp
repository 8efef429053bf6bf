#include "support/cups_server.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace folix::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kToolFolders[] = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};

std::string findTool(const std::string& name) {
  for (const char* folder : kToolFolders) {
    const std::string path = std::string(folder) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

constexpr const char* kTools[] = {"cupsd", "lpadmin", "cupsreject", "cupsdisable", "cancel", "lp"};
constexpr const char* kCupsLib = "/usr/lib/cups";

void writeFile(const std::string& path, const std::string& text, mode_t mode) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  ::chmod(path.c_str(), mode);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The backend: with no arguments it announces itself; otherwise it acts as
// the queue's mode file says and keeps the job's bytes in job-ID, written
// under another name first so that a test never reads half a job.
constexpr const char* kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Test capture"'; exit 0; fi
dir="${DEVICE_URI#capture:}"
mode=$(cat "$dir/mode" 2>/dev/null)
case "$mode" in
  out-of-paper) echo "STATE: +media-empty-error" >&2; echo "ERROR: Tray 1 empty" >&2; exit 4;;
  fail) echo "ERROR: Fuser failure" >&2; exit 1;;
  stop) echo "ERROR: Cover open" >&2; exit 4;;
  cancel) echo "ERROR: Job refused by the printer" >&2; exit 5;;
  offline|connecting|paper-out)
    case "$mode" in
      offline) reason=offline-report; echo "INFO: Printer is switched off" >&2;;
      connecting) reason=connecting-to-device; echo "INFO: Looking for printer" >&2;;
      paper-out) reason=media-empty-warning; echo "INFO: Tray 2 empty" >&2;;
    esac
    echo "STATE: +$reason" >&2
    : > "$dir/started-$1"
    while [ ! -e "$dir/release" ]; do sleep 0.05; done
    echo "STATE: -$reason" >&2;;
esac
if [ $# -ge 6 ]; then cat "$6" > "$dir/job-$1.part"; else cat > "$dir/job-$1.part"; fi
if [ "$mode" = wait ]; then
  : > "$dir/started-$1"
  while [ ! -e "$dir/release" ]; do sleep 0.05; done
fi
mv "$dir/job-$1.part" "$dir/job-$1"
exit 0
)";

// A PPD carries the device ID of a queue; its printer takes raw jobs all
// the same.
std::string ppdWithDeviceId(const std::string& deviceId) {
  return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"Test\"\n"
         "*Product: \"(Test)\"\n*ModelName: \"Test Printer\"\n*ShortNickName: \"Test Printer\"\n"
         "*NickName: \"Test Printer\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
         "*ColorDevice: False\n*DefaultColorSpace: Gray\n*1284DeviceID: \"" +
         deviceId +
         "\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
         "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
         "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
         "*PaperDimension A4: \"595 842\"\n";
}

bool socketAnswers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// In a child: stdin from /dev/null, stdout and stderr into log.
void redirectChild(const std::string& log) {
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
  }
  const int in = ::open("/dev/null", O_RDONLY);
  if (in >= 0) ::dup2(in, STDIN_FILENO);
}

}  // namespace

std::string CupsServer::obstacle() {
  for (const char* tool : kTools) {
    if (findTool(tool).empty()) return std::string(tool) + " is not installed (cups-daemon, cups-client)";
  }
  if (::access((std::string(kCupsLib) + "/daemon").c_str(), R_OK) != 0) return "no /usr/lib/cups/daemon";
  return {};
}

CupsServer::CupsServer(bool withFilters) {
  if (const std::string why = obstacle(); !why.empty()) {
    failure_ = why;
    return;
  }
  std::string pattern = "/tmp/folix-cups-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    failure_ = "mkdtemp failed";
    return;
  }
  folder_ = pattern;
  socket_ = folder_ + "/cups.sock";
  namespace fs = std::filesystem;
  for (const char* sub : {"root", "spool", "tmp", "cache", "state", "log", "bin/backend", "jobs", "home"}) {
    fs::create_directories(folder_ + "/" + sub);
  }
  // As root, cupsd runs a backend only from root-owned folders that no
  // group or other may write; mode 0700 runs it as root.
  ::chmod((folder_ + "/bin").c_str(), 0755);
  ::chmod((folder_ + "/bin/backend").c_str(), 0755);
  fs::create_symlink(std::string(kCupsLib) + "/daemon", folder_ + "/bin/daemon");
  fs::create_symlink(std::string(kCupsLib) + "/notifier", folder_ + "/bin/notifier");
  if (withFilters) giveFilters();
  writeFile(folder_ + "/bin/backend/capture", kBackend, 0700);

  std::string user = "lp";
  std::string groupName = "lp";
  std::string systemGroup = "root";
  if (::getuid() != 0) {
    const passwd* pw = ::getpwuid(::getuid());
    const struct group* gr = ::getgrgid(::getgid());
    user = pw != nullptr ? pw->pw_name : std::to_string(::getuid());
    groupName = gr != nullptr ? gr->gr_name : std::to_string(::getgid());
    systemGroup = groupName;
  } else if (::getpwnam("lp") == nullptr || ::getgrnam("lp") == nullptr) {
    user = "nobody";
    groupName = "nogroup";
  }
  writeFile(folder_ + "/cups-files.conf",
            "ServerRoot " + folder_ + "/root\nRequestRoot " + folder_ + "/spool\nTempDir " + folder_ +
                "/tmp\nCacheDir " + folder_ + "/cache\nStateDir " + folder_ + "/state\nServerBin " + folder_ +
                "/bin\nDataDir /usr/share/cups\nAccessLog " + folder_ + "/log/access_log\nErrorLog " + folder_ +
                "/log/error_log\nPageLog " + folder_ + "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\nUser " +
                user + "\nGroup " + groupName + "\nSystemGroup " + systemGroup + "\n",
            0644);
  writeFile(folder_ + "/cupsd.conf",
            "Listen " + socket_ +
                "\nBrowsing Off\nWebInterface No\nDefaultAuthType None\nPreserveJobFiles Yes\n"
                "PreserveJobHistory Yes\nLogLevel info\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n",
            0644);

  const std::string cupsd = findTool("cupsd");
  const std::string conf = folder_ + "/cupsd.conf";
  const std::string files = folder_ + "/cups-files.conf";
  const std::string log = folder_ + "/log/cupsd.out";
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A test process that dies must not leave its scheduler running.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    redirectChild(log);
    ::execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) {
    failure_ = "fork failed";
    return;
  }
  pid_ = pid;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!socketAnswers(socket_)) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_ || Clock::now() > until) {
      failure_ = "cupsd did not start: " + readFile(log) + readFile(folder_ + "/log/error_log");
      if (::kill(pid_, 0) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

CupsServer::~CupsServer() {
  stop();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

void CupsServer::pointHere(ScopedEnvironment& env) const {
  env.set("CUPS_SERVER", socket_);
  env.set("HOME", folder_ + "/home");
  env.set("CUPS_SERVERROOT", folder_ + "/home");
  env.set("LPDEST", std::nullopt);
  env.set("PRINTER", std::nullopt);
}

std::vector<std::string> CupsServer::clientEnvironment(const std::map<std::string, std::string>& extra) const {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  values.erase("LPDEST");
  values.erase("PRINTER");
  values["CUPS_SERVER"] = socket_;
  values["CUPS_SERVERROOT"] = folder_ + "/home";
  values["HOME"] = folder_ + "/home";
  for (const auto& [key, value] : extra) values[key] = value;
  std::vector<std::string> out;
  for (const auto& [key, value] : values) out.push_back(key + "=" + value);
  return out;
}

bool CupsServer::runTool(const std::vector<std::string>& argv) {
  std::vector<std::string> args = argv;
  args[0] = findTool(argv[0]);
  // Every tool is told the private socket, whatever its environment says.
  args.insert(args.begin() + 1, {"-h", socket_});
  std::vector<std::string> env = clientEnvironment();
  const std::string log = folder_ + "/log/tool.out";
  const pid_t pid = ::fork();
  if (pid == 0) {
    redirectChild(log);
    std::vector<char*> argp = pointers(args);
    std::vector<char*> envp = pointers(env);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failure_ = argv[0] + " failed: " + readFile(log);
    return false;
  }
  return true;
}

bool CupsServer::addQueue(const std::string& name, const std::string& deviceId) {
  std::filesystem::create_directories(queueFolder(name));
  std::vector<std::string> args = {
      "lpadmin", "-p", name, "-E", "-v", "capture:" + queueFolder(name), "-o", "printer-error-policy=abort-job"};
  if (!deviceId.empty()) {
    const std::string ppd = folder_ + "/" + name + ".ppd";
    writeFile(ppd, ppdWithDeviceId(deviceId), 0644);
    args.insert(args.end(), {"-P", ppd});
  }
  return runTool(args);
}

bool CupsServer::setDefault(const std::string& name) { return runTool({"lpadmin", "-d", name}); }

bool CupsServer::reject(const std::string& name, const std::string& reason) {
  return runTool({"cupsreject", "-r", reason, name});
}

bool CupsServer::disable(const std::string& name, const std::string& reason) {
  return runTool({"cupsdisable", "-r", reason, name});
}

bool CupsServer::cancel(int id) { return runTool({"cancel", std::to_string(id)}); }

void CupsServer::setMode(const std::string& name, BackendMode mode) {
  const char* word = "";
  switch (mode) {
    case BackendMode::capture: break;
    case BackendMode::outOfPaper: word = "out-of-paper"; break;
    case BackendMode::fail: word = "fail"; break;
    case BackendMode::wait: word = "wait"; break;
    case BackendMode::stop: word = "stop"; break;
    case BackendMode::cancel: word = "cancel"; break;
    case BackendMode::offline: word = "offline"; break;
    case BackendMode::connecting: word = "connecting"; break;
    case BackendMode::paperOut: word = "paper-out"; break;
  }
  writeFile(queueFolder(name) + "/mode", word, 0644);
}

bool CupsServer::setErrorPolicy(const std::string& name, const std::string& policy) {
  return runTool({"lpadmin", "-p", name, "-o", "printer-error-policy=" + policy});
}

bool CupsServer::hold(int id) { return runTool({"lp", "-i", std::to_string(id), "-H", "hold"}); }

bool CupsServer::submit(const std::string& name, const std::string& bytes) {
  const std::string path = folder_ + "/submitted";
  writeFile(path, bytes, 0644);
  return runTool({"lp", "-d", name, "-o", "raw", path});
}

void CupsServer::release(const std::string& name) { writeFile(queueFolder(name) + "/release", "", 0644); }

std::string CupsServer::jobBytes(const std::string& name, int id, std::chrono::milliseconds timeout) const {
  const std::string path = queueFolder(name) + "/job-" + std::to_string(id);
  const auto until = Clock::now() + timeout;
  while (::access(path.c_str(), F_OK) != 0) {
    if (Clock::now() > until) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return readFile(path);
}

int CupsServer::capturedJobs(const std::string& name) const {
  int count = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(queueFolder(name), ignored)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind("job-", 0) == 0 && file.find('.') == std::string::npos) ++count;
  }
  return count;
}

bool CupsServer::backendStarted(const std::string& name, int id, std::chrono::milliseconds timeout) const {
  const std::string path = queueFolder(name) + "/started-" + std::to_string(id);
  const auto until = Clock::now() + timeout;
  while (::access(path.c_str(), F_OK) != 0) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int CupsServer::jobState(int id) const {
  if (frozen_ || pid_ <= 0) return 0;
  http_t* http = httpConnect2(socket_.c_str(), 631, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 2000, nullptr);
  if (http == nullptr) return 0;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
  ipp_t* response = cupsDoRequest(http, request, "/");
  int state = 0;
  if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) state = ippGetInteger(a, 0);
  ippDelete(response);
  httpClose(http);
  return state;
}

bool CupsServer::waitForJobState(int id, int state, std::chrono::milliseconds timeout) const {
  const auto until = Clock::now() + timeout;
  while (jobState(id) != state) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void CupsServer::freeze() {
  if (pid_ > 0 && ::kill(pid_, SIGSTOP) == 0) frozen_ = true;
}

void CupsServer::thaw() {
  if (pid_ > 0 && frozen_) ::kill(pid_, SIGCONT);
  frozen_ = false;
}

void CupsServer::stop() {
  if (pid_ <= 0) return;
  thaw();
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

void PrivateSchedulerTest::SetUp() {
  if (const std::string why = CupsServer::obstacle(); !why.empty()) GTEST_SKIP() << why;
  server.emplace();
  ASSERT_TRUE(server->started()) << server->failure();
  server->pointHere(env);
  ASSERT_TRUE(server->addQueue("booklet")) << server->failure();
}

}  // namespace folix::testing
