#include "printer/pcl5_page_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace folix {

namespace {

// The next place of one byte in a page's bytes. The places asked from only
// grow, so the bytes are searched once over however often it is asked.
class NextByte {
 public:
  NextByte(std::string_view bytes, char byte) : bytes_(bytes), byte_(byte) {}

  // The first place at or after from that holds the byte; bytes.size()
  // when none does.
  std::size_t from(std::size_t from) {
    if (!searched_ || (at_ < from && at_ < bytes_.size())) {
      const std::size_t found = bytes_.find(byte_, from);
      at_ = found == std::string_view::npos ? bytes_.size() : found;
      searched_ = true;
    }
    return at_;
  }

 private:
  std::string_view bytes_;
  char byte_;
  std::size_t at_ = 0;
  bool searched_ = false;
};

// A byte that a line cannot be sent as it is with: a tab (sent as blanks),
// and every control byte the printer must not get (ESC, the controls other
// than BS, LF, FF and CR, DEL).
bool needsSteps(unsigned char b) { return (b < 0x20 && b != '\b' && b != '\n' && b != '\f' && b != '\r') || b == 0x7F; }

#if defined(__x86_64__) && defined(__GNUC__)
// The same search 32 bytes at a time, for processors with AVX2.
__attribute__((target("avx2"))) std::size_t nextStepByteAvx2(std::string_view bytes, std::size_t i) {
  const __m256i lastControl = _mm256_set1_epi8(0x1F);
  const __m256i backspace = _mm256_set1_epi8('\b');
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i formFeed = _mm256_set1_epi8('\f');
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  const __m256i delete7F = _mm256_set1_epi8(0x7F);
  while (i + 32 <= bytes.size()) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data() + i));
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(block, lastControl), block);
    const __m256i lineMoves =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(block, backspace), _mm256_cmpeq_epi8(block, lineFeed)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(block, formFeed), _mm256_cmpeq_epi8(block, carriageReturn)));
    const __m256i stop = _mm256_or_si256(_mm256_andnot_si256(lineMoves, control), _mm256_cmpeq_epi8(block, delete7F));
    if (const auto found = static_cast<unsigned>(_mm256_movemask_epi8(stop)); found != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(found));
    }
    i += 32;
  }
  for (; i < bytes.size(); ++i) {
    if (needsSteps(static_cast<unsigned char>(bytes[i]))) return i;
  }
  return bytes.size();
}
#endif

// The first place at or after i that holds a byte that needsSteps; the
// size of bytes when none does. Sixteen bytes at a time where the
// processor can (32 with AVX2), since most lines hold none.
std::size_t nextStepByte(std::string_view bytes, std::size_t i) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return nextStepByteAvx2(bytes, i);
#endif
#ifdef __SSE2__
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i backspace = _mm_set1_epi8('\b');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i formFeed = _mm_set1_epi8('\f');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i delete7F = _mm_set1_epi8(0x7F);
  while (i + 16 <= bytes.size()) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block);
    const __m128i lineMoves =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, backspace), _mm_cmpeq_epi8(block, lineFeed)),
                     _mm_or_si128(_mm_cmpeq_epi8(block, formFeed), _mm_cmpeq_epi8(block, carriageReturn)));
    const __m128i stop = _mm_or_si128(_mm_andnot_si128(lineMoves, control), _mm_cmpeq_epi8(block, delete7F));
    if (const int found = _mm_movemask_epi8(stop); found != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
    }
    i += 16;
  }
#endif
  for (; i < bytes.size(); ++i) {
    if (needsSteps(static_cast<unsigned char>(bytes[i]))) return i;
  }
  return bytes.size();
}

// The place of the last line feed or form feed in bytes[begin, end); npos
// when there is none.
std::size_t lastLineEnd(std::string_view bytes, std::size_t begin, std::size_t end) {
  if (end <= begin) return std::string_view::npos;
  const char* const first = bytes.data() + begin;
  const auto* lineFeed = static_cast<const char*>(::memrchr(first, '\n', end - begin));
  // A page's text holds no form feed but in a page sent in pieces: the
  // bytes after the last line feed are the only ones left to look at.
  const char* const afterLineFeed = lineFeed == nullptr ? first : lineFeed + 1;
  const auto* formFeed = static_cast<const char*>(
      ::memrchr(afterLineFeed, '\f', static_cast<std::size_t>(bytes.data() + end - afterLineFeed)));
  const auto place = [&bytes](const char* found) {
    return found == nullptr ? std::string_view::npos : static_cast<std::size_t>(found - bytes.data());
  };
  if (lineFeed == nullptr) return place(formFeed);
  if (formFeed == nullptr) return place(lineFeed);
  return std::max(place(lineFeed), place(formFeed));
}

}  // namespace

PageTextFilter::PageTextFilter(bool transcode, SymbolSetEncoder& encoder)
    : transcode_(transcode), columns_(transcode), encoding_(encoder) {}

void PageTextFilter::Encoding::print(const PrintedForm& form) {
  for (std::size_t i = 0; i < form.length; ++i) {
    const char32_t c = form.text[i];
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else {
      encoder_.encode(c, *out);
    }
  }
}

void PageTextFilter::startPage() {
  columns_.startLine();
  carried_.clear();
}

void PageTextFilter::put(std::string_view bytes, std::string& out) {
  if (transcode_) {
    encoding_.out = &out;
    if (carried_.empty()) {
      putCharacters(bytes, out);
      return;
    }
    // The character the last piece cut short goes on in this one.
    joined_.assign(carried_);
    joined_.append(bytes);
    putCharacters(joined_, out);
    return;
  }
  // Without transcoding, a line without a tab or a control byte to leave
  // out goes out as it is: the lines up to the next line that holds one
  // are sent at once, and only that line takes the steps byte by byte.
  NextByte lineFeed(bytes, '\n');
  NextByte formFeed(bytes, '\f');
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    const std::size_t special = columns_.betweenSequences() ? nextStepByte(bytes, i) : i;
    if (const std::size_t lineEnd = lastLineEnd(bytes, i, special); lineEnd != std::string_view::npos) {
      out.append(bytes.substr(i, lineEnd + 1 - i));
      columns_.startLine();
      i = lineEnd + 1;
    }
    if (special == size) break;
    const std::size_t end = std::min(size, std::min(lineFeed.from(special), formFeed.from(special)) + 1);
    putEach(bytes.substr(i, end - i), out);
    i = end;
  }
  if (i < size) putEach(bytes.substr(i), out);
}

void PageTextFilter::putEach(std::string_view bytes, std::string& out) {
  // Runs of plain bytes, the bulk of a page, go out whole.
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    if (columns_.betweenSequences() && first >= 0x20 && first != 0x7F) {
      const std::size_t end = plainRunEnd(bytes, i + 1, true);
      out.append(bytes.substr(i, end - i));
      columns_.advance(static_cast<std::int64_t>(end - i));
      i = end;
      continue;
    }
    const char c = bytes[i];
    const ByteStep step = columns_.step(bytes, i++);
    if (step.role == ByteRole::dropped) continue;
    if (c == '\t') {
      // Blanks, so that every printer shows the text at the same columns.
      out.append(static_cast<std::size_t>(step.next - step.column), ' ');
      continue;
    }
    out.push_back(c);
    if (c == '\n' || c == '\f') columns_.startLine();
  }
}

void PageTextFilter::putCharacters(std::string_view piece, std::string& out) {
  // A character cut short at the end waits for the rest of it.
  const std::size_t whole = utf8CompleteLength(piece);
  carried_.assign(piece.substr(whole));
  const std::string_view bytes = piece.substr(0, whole);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    if (columns_.betweenSequences() && first >= 0x20 && first < 0x7F) {
      // A run of ASCII: its characters print as themselves, and only its
      // last may take the marks that follow.
      const std::size_t end = plainRunEnd(bytes, i + 1, false);
      composer_.flush(encoding_);
      out.append(bytes.substr(i, end - 1 - i));
      composer_.add(static_cast<unsigned char>(bytes[end - 1]), encoding_);
      columns_.advance(static_cast<std::int64_t>(end - i));
      i = end;
      continue;
    }
    const bool crLf = first == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (columns_.betweenSequences() && (first == '\n' || crLf)) {
      // Line ends, one or two a line, go out as they are and start the
      // next line, as the steps below would do one byte at a time.
      composer_.flush(encoding_);
      const std::size_t length = first == '\n' ? 1 : 2;
      out.append(bytes.substr(i, length));
      columns_.startLine();
      i += length;
      continue;
    }
    const char c = bytes[i];
    const ByteStep step = columns_.step(bytes, i);
    i += step.length;
    if (step.role == ByteRole::prints && c != '\t' && step.character != kStrayByte) {
      composer_.add(step.character != 0 ? step.character : static_cast<unsigned char>(c), encoding_);
      continue;
    }
    composer_.flush(encoding_);
    if (step.role == ByteRole::dropped) continue;
    if (step.character == kStrayByte) {
      out.push_back('?');
    } else if (c == '\t') {
      out.append(static_cast<std::size_t>(step.next - step.column), ' ');
    } else {
      out.push_back(c);
      if (c == '\n' || c == '\f') columns_.startLine();
    }
  }
}

void PageTextFilter::finishPage(std::string& out) {
  if (transcode_) {
    encoding_.out = &out;
    // The bytes of a character cut short by the page's end are stray: a
    // "?" each, unless an escape form they stand in leaves them out.
    const std::string rest = std::move(carried_);
    carried_.clear();
    for (std::size_t i = 0; i < rest.size();) {
      const ByteStep step = columns_.step(rest, i);
      i += step.length;
      composer_.flush(encoding_);
      if (step.role != ByteRole::dropped) out.push_back('?');
    }
    composer_.flush(encoding_);
  }
  columns_.startLine();
}

void encodeUtf8Text(std::string_view text, SymbolSetEncoder& encoder, std::string& out) {
  PageTextFilter filter(true, encoder);
  filter.startPage();
  filter.put(text, out);
  filter.finishPage(out);
}

}  // namespace folix
