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

constexpr std::uint64_t everyByte(std::uint8_t b) { return 0x0101010101010101ULL * b; }

// The end of the run of plain bytes (0x20 and up but 0x7F, and with
// highBytesPlain also 0x80 and up) that starts at i: eight bytes at a time,
// since a page is mostly such runs.
std::size_t plainRunEnd(std::string_view bytes, std::size_t i, bool highBytesPlain) {
#ifdef __SSE2__
  // Sixteen at a time where the processor has the instructions for it.
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i delete7F = _mm_set1_epi8(0x7F);
  while (i + 16 <= bytes.size()) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block);
    const __m128i stop = _mm_or_si128(control, _mm_cmpeq_epi8(block, delete7F));
    int found = _mm_movemask_epi8(stop);
    if (!highBytesPlain) found |= _mm_movemask_epi8(block);
    if (found != 0) break;
    i += 16;
  }
#endif
  constexpr std::uint64_t high = everyByte(0x80);
  while (i + 8 <= bytes.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    // A byte below 0x20 or equal to 0x7F sets the top bit of its place;
    // bytes of 0x80 and up set none of them here.
    const std::uint64_t below = (word - everyByte(0x20)) & ~word & high;
    const std::uint64_t del = word ^ everyByte(0x7F);
    const std::uint64_t isDel = (del - everyByte(0x01)) & ~del & high;
    const std::uint64_t highByte = highBytesPlain ? 0 : word & high;
    if ((below | isDel | highByte) != 0) break;
    i += 8;
  }
  for (; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && !highBytesPlain)) break;
  }
  return i;
}

// One byte of UTF-8 text on its way to the printer: a finished character
// goes out as its byte of a symbol set, ASCII as itself.
void transcodeByte(unsigned char byte, Utf8Decoder& decoder, SymbolSetEncoder& encoder, std::string& out) {
  for (;;) {
    switch (decoder.feed(byte)) {
      case Utf8Decoder::Result::more: return;
      case Utf8Decoder::Result::character:
        if (decoder.codePoint() < 0x80) {
          out.push_back(static_cast<char>(byte));
        } else {
          encoder.encode(decoder.codePoint(), out);
        }
        return;
      case Utf8Decoder::Result::malformed: out.push_back('?'); return;
      case Utf8Decoder::Result::malformedBefore:
        // The broken character shows as one "?"; this byte starts afresh.
        out.push_back('?');
        continue;
    }
  }
}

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
    : transcode_(transcode), encoder_(encoder), columns_(transcode) {}

void PageTextFilter::startPage() {
  columns_.startLine();
  decoder_.reset();
}

void PageTextFilter::putCharacterByte(unsigned char byte, std::string& out) {
  if (!transcode_) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  transcodeByte(byte, decoder_, encoder_, out);
}

void PageTextFilter::put(std::string_view bytes, std::string& out) {
  if (transcode_) {
    putEach(bytes, out);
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
  // Runs of plain characters, the bulk of a page, go out whole.
  const auto plain = [this](unsigned char b) { return b >= 0x20 && b != 0x7F && (b < 0x80 || !transcode_); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (columns_.betweenSequences() && !decoder_.midCharacter() && plain(static_cast<unsigned char>(bytes[i]))) {
      const std::size_t end = plainRunEnd(bytes, i + 1, !transcode_);
      out.append(bytes.substr(i, end - i));
      columns_.advance(static_cast<std::int64_t>(end - i));
      i = end;
      continue;
    }
    if (columns_.betweenSequences() && !decoder_.midCharacter()) {
      // Line ends, one or two a line, go out as they are and start the
      // next line, as the steps below would do one byte at a time.
      if (bytes[i] == '\n') {
        out.push_back('\n');
        columns_.startLine();
        ++i;
        continue;
      }
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        out.append("\r\n");
        columns_.startLine();
        i += 2;
        continue;
      }
    }
    const char c = bytes[i++];
    const auto byte = static_cast<unsigned char>(c);
    const ByteStep step = columns_.step(byte);
    const bool outsideCharacters = step.role == ByteRole::dropped || c == '\t';
    if (outsideCharacters && decoder_.midCharacter()) {
      // Only text that is not UTF-8 after all gets here.
      out.push_back('?');
      decoder_.reset();
    }
    switch (step.role) {
      case ByteRole::dropped: break;
      case ByteRole::prints:
        if (c == '\t') {
          // Blanks, so that every printer shows the text at the same columns.
          out.append(static_cast<std::size_t>(step.next - step.column), ' ');
          break;
        }
        putCharacterByte(byte, out);
        break;
      case ByteRole::control:
        putCharacterByte(byte, out);
        if (c == '\n' || c == '\f') columns_.startLine();
        break;
    }
  }
}

void PageTextFilter::finishPage(std::string& out) {
  if (decoder_.midCharacter()) out.push_back('?');
  columns_.startLine();
  decoder_.reset();
}

void encodeUtf8Text(std::string_view text, SymbolSetEncoder& encoder, std::string& out) {
  Utf8Decoder decoder;
  for (const char c : text) transcodeByte(static_cast<unsigned char>(c), decoder, encoder, out);
  if (decoder.midCharacter()) out.push_back('?');
}

}  // namespace folix
