#include "pdf_words.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace folix::testing {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string unescape(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {{"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
                                                                  {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  std::string out = text;
  for (const auto& [entity, plain] : kEntities) {
    for (std::size_t at = out.find(entity); at != std::string::npos; at = out.find(entity, at + 1)) {
      out.replace(at, std::char_traits<char>::length(entity), plain);
    }
  }
  return out;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& folder, int timeoutSeconds) {
  ProgramRun run;
  char outName[] = "/tmp/folix-run-out-XXXXXX";
  char errName[] = "/tmp/folix-run-err-XXXXXX";
  const int out = ::mkstemp(outName);
  const int err = ::mkstemp(errName);
  if (out < 0 || err < 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    std::vector<std::string> copies(argv);
    std::vector<char*> args;
    for (std::string& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (child > 0) {
    const timespec pause{0, 10'000'000};
    for (int waited = 0;; ++waited) {
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child) break;
      if (waited > timeoutSeconds * 100) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        status = -1;
        break;
      }
      ::nanosleep(&pause, nullptr);
    }
    if (status != -1 && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  }
  ::close(out);
  ::close(err);
  run.out = slurp(outName);
  run.err = slurp(errName);
  ::unlink(outName);
  ::unlink(errName);
  return run;
}

std::vector<PdfPage> readPdfWords(const std::string& path, std::string& error) {
  const std::string html = path + ".bbox.html";
  const ProgramRun run = runProgram({"pdftotext", "-bbox", path, html}, "/");
  if (run.exitCode != 0) {
    error = "pdftotext -bbox " + path + " failed: " + run.err;
    return {};
  }
  const std::string text = slurp(html);
  ::unlink(html.c_str());
  static const std::regex kPage(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  static const std::regex kWord(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::vector<PdfPage> pages;
  std::size_t at = 0;
  std::smatch m;
  while (true) {
    const std::size_t next = text.find("<page ", at);
    if (next == std::string::npos) break;
    const std::size_t end = text.find("</page>", next);
    const std::string block = text.substr(next, end == std::string::npos ? std::string::npos : end - next);
    PdfPage page;
    if (std::regex_search(block, m, kPage)) {
      page.width = std::stod(m[1]);
      page.height = std::stod(m[2]);
    }
    for (auto it = std::sregex_iterator(block.begin(), block.end(), kWord); it != std::sregex_iterator(); ++it) {
      const std::smatch& w = *it;
      page.words.push_back(PdfWord{std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4]), unescape(w[5])});
    }
    pages.push_back(std::move(page));
    if (end == std::string::npos) break;
    at = end;
  }
  return pages;
}

}  // namespace folix::testing
