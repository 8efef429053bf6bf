#include "text/columns.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "text/page_characters.h"
#include "text/utf8.h"

namespace folix {

namespace {

constexpr unsigned char escapeByte = 0x1B;
constexpr unsigned char bellByte = 0x07;
constexpr unsigned char tabByte = '\t';
constexpr unsigned char backspaceByte = '\b';
constexpr unsigned char carriageReturnByte = '\r';
constexpr unsigned char lineFeedByte = '\n';
constexpr unsigned char formFeedByte = '\f';
constexpr unsigned char deleteByte = 0x7F;

bool isSequenceBody(unsigned char b) { return b >= 0x20 && b <= 0x3F; }
bool isSequenceFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool isIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
// The final byte of a sequence with intermediates, and the second byte of
// a two-byte one.
bool isEscapeFinal(unsigned char b) { return b >= 0x30 && b <= 0x7E; }
// The strings: device control, start of string, privacy message,
// application program command (and the operating system command, "]").
bool opensString(unsigned char b) { return b == 'P' || b == 'X' || b == '^' || b == '_'; }

constexpr std::uint64_t everyByte(std::uint8_t b) { return 0x0101010101010101ULL * b; }

}  // namespace

namespace {

bool isStepByte(unsigned char b) { return (b < 0x20 && b != '\r' && b != '\n' && b != '\f') || b == 0x7F; }

#if defined(__x86_64__) && defined(__GNUC__)
// The same test 32 bytes at a time, for processors with AVX2.
__attribute__((target("avx2"))) __m256i stepBytesAvx2(const char* at) {
  const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(block, _mm256_set1_epi8(0x1F)), block);
  const __m256i lineBytes = _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r')),
                                            _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n')),
                                                            _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\f'))));
  return _mm256_or_si256(_mm256_andnot_si256(lineBytes, control), _mm256_cmpeq_epi8(block, _mm256_set1_epi8(0x7F)));
}

__attribute__((target("avx2"))) bool holdsStepByteAvx2(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 64 <= bytes.size(); i += 64) {
    const __m256i any = _mm256_or_si256(stepBytesAvx2(bytes.data() + i), stepBytesAvx2(bytes.data() + i + 32));
    if (_mm256_movemask_epi8(any) != 0) return true;
  }
  for (; i < bytes.size(); ++i) {
    if (isStepByte(static_cast<unsigned char>(bytes[i]))) return true;
  }
  return false;
}
#endif

}  // namespace

bool holdsStepByte(std::string_view bytes) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return holdsStepByteAvx2(bytes);
#endif
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i delete7F = _mm_set1_epi8(0x7F);
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ff = _mm_set1_epi8('\f');
  const auto stops = [&](std::size_t at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block);
    const __m128i lineBytes =
        _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, ff)));
    return _mm_or_si128(_mm_andnot_si128(lineBytes, control), _mm_cmpeq_epi8(block, delete7F));
  };
  // Most texts hold none: 64 bytes a test.
  for (; i + 64 <= bytes.size(); i += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(stops(i), stops(i + 16)), _mm_or_si128(stops(i + 32), stops(i + 48)));
    if (_mm_movemask_epi8(any) != 0) return true;
  }
  for (; i + 16 <= bytes.size(); i += 16) {
    if (_mm_movemask_epi8(stops(i)) != 0) return true;
  }
#endif
  for (; i < bytes.size(); ++i) {
    if (isStepByte(static_cast<unsigned char>(bytes[i]))) return true;
  }
  return false;
}

std::size_t plainRunEnd(std::string_view bytes, std::size_t i, bool highBytesPlain) {
#ifdef __SSE2__
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i delete7F = _mm_set1_epi8(0x7F);
  while (i + 16 <= bytes.size()) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block);
    const __m128i stop = _mm_or_si128(control, _mm_cmpeq_epi8(block, delete7F));
    int found = _mm_movemask_epi8(stop);
    if (!highBytesPlain) found |= _mm_movemask_epi8(block);
    // The first byte that stops the run, without looking at the rest again.
    if (found != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
    i += 16;
  }
#endif
  // Eight at a time where it has not.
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

void ColumnCounter::startLine(std::int64_t column) {
  state_ = State::text;
  column_ = column;
  width_ = column;
}

bool ColumnCounter::afterEscape(unsigned char byte) {
  if (byte == '[') {
    state_ = State::controlSequence;
  } else if (byte == ']' || opensString(byte)) {
    state_ = State::string;
    belEndsString_ = byte == ']';
  } else if (isIntermediate(byte)) {
    state_ = State::intermediate;
  } else if (isEscapeFinal(byte)) {
    state_ = State::text;
  } else if (byte == escapeByte) {
    // The ESC before was a lone one; this one may open a sequence.
    state_ = State::escape;
  } else {
    state_ = State::text;
    return false;
  }
  return true;
}

ByteStep ColumnCounter::step(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  ByteStep s;
  s.column = s.next = column_;
  s.role = ByteRole::dropped;
  s.dropped = Dropped::escapeForm;
  if (byte == lineFeedByte || byte == formFeedByte) {
    // A line end cuts short whatever is open; an ESC that it finds inside
    // a string was a lone one.
    if (state_ == State::stringEscape) s.formsBegun = 1;
    state_ = State::text;
    s.role = ByteRole::control;
    s.dropped = Dropped::no;
    return s;
  }
  switch (state_) {
    case State::text: break;
    case State::escape:
      if (byte == escapeByte) s.formsBegun = 1;
      if (afterEscape(byte)) return s;
      break;
    case State::controlSequence:
      if (isSequenceBody(byte)) return s;
      state_ = State::text;
      if (isSequenceFinal(byte)) return s;
      break;
    case State::intermediate:
      if (isIntermediate(byte)) return s;
      state_ = State::text;
      if (isEscapeFinal(byte)) return s;
      break;
    case State::string:
      if (byte == escapeByte) {
        state_ = State::stringEscape;
      } else if (byte == bellByte && belEndsString_) {
        state_ = State::text;
      }
      return s;
    case State::stringEscape:
      // ESC "\" ends the string; an ESC with anything else cuts it short
      // and opens what that byte opens.
      if (byte == '\\') {
        state_ = State::text;
        return s;
      }
      s.formsBegun = byte == escapeByte ? 2 : 1;
      if (afterEscape(byte)) return s;
      break;
  }
  stepText(text, at, s);
  if (column_ > width_) width_ = column_;
  return s;
}

void ColumnCounter::stepText(std::string_view text, std::size_t at, ByteStep& s) {
  const auto byte = static_cast<unsigned char>(text[at]);
  s.dropped = Dropped::no;
  if (byte == escapeByte) {
    state_ = State::escape;
    s.dropped = Dropped::escapeForm;
    ++s.formsBegun;
  } else if (byte == tabByte) {
    s.role = ByteRole::prints;
    column_ = (column_ / tabStopEvery + 1) * tabStopEvery;
  } else if (byte == backspaceByte) {
    s.role = ByteRole::control;
    if (column_ > 0) --column_;
  } else if (byte == carriageReturnByte) {
    s.role = ByteRole::control;
    column_ = 0;
  } else if (byte < 0x20 || byte == deleteByte) {
    // Left out: SO and SI would switch the printer's font, NUL and ^Z
    // print as something on some printers.
    s.dropped = Dropped::control;
  } else if (utf8Characters_ && byte >= 0x80) {
    const std::size_t length = utf8CharacterLength(text, at);
    if (length == 0) {
      s.role = ByteRole::prints;
      s.character = kStrayByte;
      ++column_;
    } else {
      s.length = length;
      s.character = codePointOf(text.substr(at, length));
      const PrintedForm form = printedFormOf(s.character);
      if (form.rendering == Rendering::controlLeftOut) {
        s.dropped = Dropped::control;
      } else {
        s.role = ByteRole::prints;
        column_ += form.columns();
      }
    }
  } else {
    s.role = ByteRole::prints;
    ++column_;
  }
  s.next = column_;
}

std::size_t utf8CompleteLength(std::string_view text) {
  const std::size_t size = text.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if (byte < 0x80) return size;
    if (byte >= 0xC0) {
      // A lead byte: the bytes from it on either make a character, fail to
      // make one, or still wait for more.
      Utf8Decoder decoder;
      for (std::size_t i = size - back; i < size; ++i) {
        if (decoder.feed(static_cast<unsigned char>(text[i])) != Utf8Decoder::Result::more) return size;
      }
      return size - back;
    }
  }
  return size;
}

std::string printableText(std::string_view text) {
  ColumnCounter counter(false);
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (counter.step(byte).role == ByteRole::prints && byte != tabByte) shown.push_back(c);
  }
  return shown;
}

std::int64_t wrappedRows(std::int64_t width, std::int64_t rowWidth) {
  if (width <= rowWidth) return 1;
  return (width + rowWidth - 1) / rowWidth;
}

std::int64_t lineWidthOf(std::string_view line, bool utf8Characters) {
  ColumnCounter counter(utf8Characters);
  for (std::size_t i = 0; i < line.size();) i += counter.step(line, i).length;
  return counter.width();
}

std::size_t wrapSplitIndex(std::string_view line, std::int64_t rowsThatFit, std::int64_t rowWidth,
                           bool utf8Characters) {
  const std::int64_t limit = rowsThatFit * rowWidth;
  ColumnCounter counter(utf8Characters);
  for (std::size_t i = 0; i < line.size();) {
    const ByteStep s = counter.step(line, i);
    if (s.role == ByteRole::prints && s.next > limit) return i;
    i += s.length;
  }
  return std::string_view::npos;
}

}  // namespace folix
