#include "printer/pdf_plugin.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace folix {

namespace {

Status missing(std::string words) {
  return Status(ErrorNumber::deviceUnavailable, Operation::open, printerChannel, std::move(words));
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> pdfPluginFolders(System& system) {
  std::vector<std::string> folders;
  std::string program;
  if (!system.realPath("/proc/self/exe", program).failed()) {
    const std::string folder = folderOf(program);
    folders.push_back(folder);
    folders.push_back(folder + "/" FOLIX_PDF_PLUGIN_FROM_PROGRAM);
  }
  folders.emplace_back(FOLIX_PDF_PLUGIN_FOLDER);
  return folders;
}

Status loadPdfPlugin(System& system, const std::vector<std::string>& folders, PdfLanguageFactory& entry) {
  entry = nullptr;
  std::string looked;
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + pdfPluginFile;
    FileInfo info;
    if (system.statPath(path, info).failed() || !info.regular) {
      looked += (looked.empty() ? "" : ", ") + folder;
      continue;
    }
    // Loaded once: the handle stays for the run, like libcups's.
    static std::mutex mutex;
    static std::map<std::string, PdfLanguageFactory> loaded;
    const std::lock_guard lock(mutex);
    if (const auto known = loaded.find(path); known != loaded.end()) {
      entry = known->second;
      return {};
    }
    void* const handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      return missing("PDF output cannot load " + path + ": " + (why != nullptr ? why : "unknown error"));
    }
    entry = reinterpret_cast<PdfLanguageFactory>(::dlsym(handle, pdfPluginEntry));
    if (entry == nullptr) return missing(path + " is no PDF plugin of this folix: it has no " + pdfPluginEntry);
    loaded[path] = entry;
    return {};
  }
  return missing(std::string("PDF output needs the plugin ") + pdfPluginFile + ", which is in none of " +
                 (looked.empty() ? std::string("no folder") : looked) +
                 ": install folix's PDF plugin, or print PCL (--language=pcl)");
}

}  // namespace folix
