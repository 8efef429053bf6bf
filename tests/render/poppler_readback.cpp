#include "poppler_readback.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

namespace folix::testing {

namespace {

constexpr auto kToolLimit = std::chrono::seconds(60);

std::string unescape(std::string text) {
  static const std::pair<std::string, std::string> kEntities[] = {{"&lt;", "<"},   {"&gt;", ">"},  {"&quot;", "\""},
                                                                  {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + plain.size())) {
      text.replace(at, entity.size(), plain);
    }
  }
  return text;
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& argv) {
  ToolRun run;
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(pipeEnds[1], 1);
    ::dup2(pipeEnds[1], 2);
    std::vector<std::string> copies(argv);
    std::vector<char*> args;
    for (std::string& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  if (child < 0) {
    ::close(pipeEnds[0]);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + kToolLimit;
  bool killed = false;
  for (;;) {
    pollfd ready{pipeEnds[0], POLLIN, 0};
    if (::poll(&ready, 1, 100) > 0) {
      char chunk[65536];
      const ssize_t n = ::read(pipeEnds[0], chunk, sizeof chunk);
      if (n == 0) break;
      if (n > 0) run.out.append(chunk, static_cast<std::size_t>(n));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      killed = true;
      break;
    }
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!killed && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::vector<PdfPage> readWords(const std::string& path, std::string* error) {
  // Into a file of its own: on standard output a warning on standard
  // error could land in the middle of a word's tag and lose the word.
  char htmlName[] = "/tmp/folix-bbox-XXXXXX";
  const int html = ::mkstemp(htmlName);
  if (html < 0) {
    *error = "cannot make a file for pdftotext";
    return {};
  }
  ::close(html);
  const ToolRun run = runTool({"pdftotext", "-bbox", path, htmlName});
  std::ifstream in(htmlName, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  ::unlink(htmlName);
  if (run.exitCode != 0) {
    *error = "pdftotext -bbox " + path + " failed: " + run.out;
    return {};
  }
  const std::string text = content.str();
  static const std::regex kPage(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  static const std::regex kWord(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::vector<PdfPage> pages;
  for (std::size_t at = text.find("<page "); at != std::string::npos; at = text.find("<page ", at + 1)) {
    const std::size_t end = text.find("</page>", at);
    const std::string block = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    PdfPage page;
    std::smatch m;
    if (std::regex_search(block, m, kPage)) {
      page.width = std::stod(m[1]);
      page.height = std::stod(m[2]);
    }
    for (auto it = std::sregex_iterator(block.begin(), block.end(), kWord); it != std::sregex_iterator(); ++it) {
      const std::smatch& w = *it;
      page.words.push_back(PdfWord{std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4]), unescape(w[5])});
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

std::vector<PdfFont> readFonts(const std::string& path, int first, int last, std::string* error) {
  const ToolRun run = runTool({"pdffonts", "-f", std::to_string(first), "-l", std::to_string(last), path});
  if (run.exitCode != 0) {
    *error = "pdffonts " + path + " failed: " + run.out;
    return {};
  }
  // name type [type ...] encoding emb sub uni object ID, under a header
  // of two lines.
  std::vector<PdfFont> fonts;
  std::istringstream lines(run.out);
  std::string line;
  for (int skipped = 0; skipped < 2 && std::getline(lines, line); ++skipped) {
  }
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 7) continue;
    const std::size_t n = words.size();
    PdfFont font;
    font.name = words[0];
    for (std::size_t i = 1; i + 6 < n; ++i) font.type += (i > 1 ? " " : "") + words[i];
    font.embedded = words[n - 5] == "yes";
    font.subset = words[n - 4] == "yes";
    fonts.push_back(font);
  }
  return fonts;
}

std::string readInfo(const std::string& path, const std::string& key) {
  const ToolRun run = runTool({"pdfinfo", path});
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + ":", 0) != 0) continue;
    const std::size_t value = line.find_first_not_of(' ', key.size() + 1);
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "";
}

}  // namespace folix::testing
