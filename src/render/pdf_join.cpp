#include "render/pdf_join.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

namespace folix::render {

namespace {

struct Object {
  int number = 0;
  std::string_view text;  // from "N 0 obj" to the next object or the xref table
};

struct Part {
  std::string_view header;  // the bytes before the first object
  std::vector<Object> objects;
  int root = 0, info = 0, pages = 0;
  std::vector<int> kids;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int> numberAt(std::string_view text, std::size_t at) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + at) return std::nullopt;
  return value;
}

// The object number of "key N 0 R" in text.
std::optional<int> referenceAfter(std::string_view text, std::string_view key) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t digits = text.find_first_not_of(' ', at + key.size());
  if (digits == std::string_view::npos) return std::nullopt;
  return numberAt(text, digits);
}

// The objects' numbers in "[ 2 0 R 7 0 R ]".
std::vector<int> referencesIn(std::string_view list) {
  std::vector<int> numbers;
  for (std::size_t at = 0; at < list.size();) {
    if (!isDigit(list[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < list.size() && isDigit(list[end])) ++end;
    if (list.substr(end, 4) == " 0 R") {
      numbers.push_back(numberAt(list, at).value_or(0));
      end += 4;
    }
    at = end;
  }
  return numbers;
}

Status notUnderstood(std::size_t part, const std::string& what) {
  return Status::error("cannot join the parts of the PDF: part " + std::to_string(part + 1) + " " + what);
}

Status readPart(std::size_t index, std::string_view bytes, Part* part) {
  const std::size_t startxref = bytes.rfind("startxref");
  if (startxref == std::string_view::npos) return notUnderstood(index, "has no startxref");
  const std::size_t xrefAt =
      static_cast<std::size_t>(numberAt(bytes, bytes.find_first_not_of("\r\n", startxref + 9)).value_or(-1));
  if (bytes.substr(xrefAt, 5) != "xref\n") return notUnderstood(index, "has no xref table where startxref says");
  // "xref\n0 N\n", then N entries of 20 bytes: offset, generation, n or f.
  const std::size_t count = bytes.find(' ', xrefAt + 5);
  const std::optional<int> size = numberAt(bytes, count + 1);
  const std::size_t entries = bytes.find('\n', count) + 1;
  if (!size || *size < 1 || entries + static_cast<std::size_t>(*size) * 20 > bytes.size()) {
    return notUnderstood(index, "has an xref table of another shape");
  }
  std::vector<std::pair<std::size_t, int>> offsets;
  for (int number = 1; number < *size; ++number) {
    const std::string_view entry = bytes.substr(entries + static_cast<std::size_t>(number) * 20, 20);
    if (entry[17] != 'n') continue;
    offsets.emplace_back(static_cast<std::size_t>(numberAt(entry, 0).value_or(0)), number);
  }
  std::sort(offsets.begin(), offsets.end());
  if (offsets.empty()) return notUnderstood(index, "has no objects");
  part->header = bytes.substr(0, offsets.front().first);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::size_t begin = offsets[i].first;
    const std::size_t end = i + 1 < offsets.size() ? offsets[i + 1].first : xrefAt;
    const std::string_view text = bytes.substr(begin, end - begin);
    if (numberAt(text, 0) != offsets[i].second) return notUnderstood(index, "has an object not where its xref says");
    part->objects.push_back(Object{offsets[i].second, text});
  }
  std::sort(part->objects.begin(), part->objects.end(),
            [](const Object& a, const Object& b) { return a.number < b.number; });

  const std::string_view trailer = bytes.substr(xrefAt);
  part->root = referenceAfter(trailer, "/Root").value_or(0);
  part->info = referenceAfter(trailer, "/Info").value_or(0);
  const auto find = [&](int number) -> std::string_view {
    for (const Object& object : part->objects) {
      if (object.number == number) return object.text;
    }
    return {};
  };
  const std::string_view catalog = find(part->root);
  part->pages = referenceAfter(catalog, "/Pages").value_or(0);
  // A catalog that names more than its page tree holds what a join would lose.
  if (catalog.find("/Type /Catalog") == std::string_view::npos ||
      std::count(catalog.begin(), catalog.end(), '/') != 3) {
    return notUnderstood(index, "has a catalog of another shape");
  }
  const std::string_view tree = find(part->pages);
  const std::size_t kids = tree.find("/Kids [");
  const std::size_t kidsEnd = tree.find(']', kids);
  if (kids == std::string_view::npos || kidsEnd == std::string_view::npos) {
    return notUnderstood(index, "has no page tree");
  }
  part->kids = referencesIn(tree.substr(kids + 7, kidsEnd - kids - 7));
  return Status();
}

// Copies an object under its new number, its references renumbered in
// the dictionary (never in a stream's bytes).
Status copyObject(const Object& object, const std::map<int, int>& renumbered, bool keepText, std::string* out) {
  const std::size_t dictionaryEnd = object.text.find(">>\nstream\n");
  const std::string_view dictionary =
      dictionaryEnd == std::string_view::npos ? object.text : object.text.substr(0, dictionaryEnd);
  const std::string_view rest =
      dictionaryEnd == std::string_view::npos ? std::string_view() : object.text.substr(dictionaryEnd);
  const std::size_t body = dictionary.find(" 0 obj");
  if (body == std::string_view::npos) return Status::error("cannot join the parts of the PDF: an object has no number");
  *out += std::to_string(renumbered.at(object.number));
  if (keepText) {
    out->append(dictionary.substr(body));
    out->append(rest);
    return Status();
  }
  for (std::size_t at = body; at < dictionary.size();) {
    const bool starts = isDigit(dictionary[at]) && !isDigit(dictionary[at - 1]) && dictionary[at - 1] != '.';
    if (!starts) {
      out->push_back(dictionary[at++]);
      continue;
    }
    std::size_t end = at;
    while (end < dictionary.size() && isDigit(dictionary[end])) ++end;
    const bool reference =
        dictionary.substr(end, 4) == " 0 R" &&
        (end + 4 == dictionary.size() || !std::isalnum(static_cast<unsigned char>(dictionary[end + 4])));
    if (!reference) {
      out->append(dictionary.substr(at, end - at));
    } else {
      const auto target = renumbered.find(numberAt(dictionary, at).value_or(0));
      if (target == renumbered.end()) {
        return Status::error("cannot join the parts of the PDF: a reference to an object that is not kept");
      }
      *out += std::to_string(target->second) + " 0 R";
      end += 4;
    }
    at = end;
  }
  out->append(rest);
  return Status();
}

}  // namespace

Status joinPdfs(const std::vector<std::string>& parts, OutputFile& output) {
  std::vector<PartPage> order;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Part read;
    if (Status understood = readPart(i, parts[i], &read); !understood.ok()) return understood;
    for (std::size_t page = 0; page < read.kids.size(); ++page) order.push_back(PartPage{i, page});
  }
  return joinPdfs(parts, order, output);
}

Status joinPdfs(const std::vector<std::string>& parts, const std::vector<PartPage>& order, OutputFile& output) {
  if (parts.empty()) return Status::error("cannot join the parts of the PDF: there are none");
  std::vector<Part> read(parts.size());
  std::size_t pagesInParts = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (Status understood = readPart(i, parts[i], &read[i]); !understood.ok()) return understood;
    pagesInParts += read[i].kids.size();
  }
  // Each page once: a page left out would leave its objects behind with no
  // page to show them, and a page object that stands twice in the page tree
  // has two places and one parent.
  std::vector<std::vector<bool>> placed(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) placed[i].assign(read[i].kids.size(), false);
  for (const PartPage& page : order) {
    if (page.part >= parts.size() || page.page >= read[page.part].kids.size() || placed[page.part][page.page]) {
      return Status::error("cannot join the parts of the PDF: the order names a page that is not there, or twice");
    }
    placed[page.part][page.page] = true;
  }
  if (order.size() != pagesInParts) {
    return Status::error("cannot join the parts of the PDF: the order leaves pages out");
  }
  // Every kept object a number of its own, from 1 on; the page tree and the
  // catalog last.
  std::vector<std::map<int, int>> numbers(parts.size());
  int next = 1;
  for (std::size_t i = 0; i < read.size(); ++i) {
    for (const Object& object : read[i].objects) {
      const bool dropped =
          object.number == read[i].root || object.number == read[i].pages || (object.number == read[i].info && i > 0);
      if (!dropped) numbers[i][object.number] = next++;
    }
  }
  const int pageTree = next++;
  const int catalog = next++;
  for (std::size_t i = 0; i < read.size(); ++i) numbers[i][read[i].pages] = pageTree;

  std::vector<std::size_t> offsets(static_cast<std::size_t>(next), 0);
  std::size_t written = 0;
  std::string chunk;
  const auto emit = [&](const std::string& bytes) {
    written += bytes.size();
    return output.write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  if (Status wrote = emit(std::string(read[0].header)); !wrote.ok()) return wrote;
  std::string kids;
  std::size_t pageCount = 0;
  for (std::size_t i = 0; i < read.size(); ++i) {
    for (const Object& object : read[i].objects) {
      const auto number = numbers[i].find(object.number);
      if (number == numbers[i].end() || number->second == pageTree) continue;
      chunk.clear();
      const bool isInfo = object.number == read[i].info;
      if (Status copied = copyObject(object, numbers[i], isInfo, &chunk); !copied.ok()) return copied;
      offsets[static_cast<std::size_t>(number->second)] = written;
      if (Status wrote = emit(chunk); !wrote.ok()) return wrote;
    }
  }
  for (const PartPage& page : order) {
    const auto number = numbers[page.part].find(read[page.part].kids[page.page]);
    if (number == numbers[page.part].end()) return notUnderstood(page.part, "names a page that is not there");
    kids += " " + std::to_string(number->second) + " 0 R";
    ++pageCount;
  }
  offsets[static_cast<std::size_t>(pageTree)] = written;
  if (Status wrote = emit(std::to_string(pageTree) + " 0 obj\n<< /Type /Pages\n   /Kids [" + kids + " ]\n   /Count " +
                          std::to_string(pageCount) + "\n>>\nendobj\n");
      !wrote.ok()) {
    return wrote;
  }
  offsets[static_cast<std::size_t>(catalog)] = written;
  if (Status wrote = emit(std::to_string(catalog) + " 0 obj\n<< /Type /Catalog\n   /Pages " + std::to_string(pageTree) +
                          " 0 R\n>>\nendobj\n");
      !wrote.ok()) {
    return wrote;
  }
  const std::size_t xref = written;
  std::string table = "xref\n0 " + std::to_string(next) + "\n0000000000 65535 f \n";
  char entry[24];
  for (int number = 1; number < next; ++number) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[static_cast<std::size_t>(number)]);
    table += entry;
  }
  table += "trailer\n<< /Size " + std::to_string(next) + "\n   /Root " + std::to_string(catalog) + " 0 R\n";
  if (read[0].info != 0) table += "   /Info " + std::to_string(numbers[0].at(read[0].info)) + " 0 R\n";
  table += ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return emit(table);
}

}  // namespace folix::render
