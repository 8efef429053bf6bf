// The two code pages whose characters a page can print, one byte each:
// code page 1252 (Windows 3.1 Latin 1: Western European letters and
// typographic punctuation) and code page 437 (the PC's own: box drawing,
// blocks, some Greek and mathematical signs, and glyphs for the control
// bytes, which the screen shows). Both hold ASCII as itself.
#pragma once

#include <optional>

namespace folix {

enum class CodePage { windowsLatin1, pc437 };

// The character of byte b in the code page; 0 where code page 1252 leaves
// a byte undefined. Below 0x80 code page 1252 gives the byte itself, code
// page 437 the PC glyph of a control byte (U+263A for 0x01, U+2302 for
// 0x7F) and NUL for NUL.
char32_t characterOfByte(CodePage page, unsigned char b);

// The byte at 0x80 or above that holds codePoint in the code page, when
// it holds it there.
std::optional<unsigned char> highByteOf(CodePage page, char32_t codePoint);

// The character is ASCII (U+0020 to U+007E) or one that either code page
// holds at 0x80 or above: it prints as itself.
bool heldByACodePage(char32_t codePoint);

}  // namespace folix
