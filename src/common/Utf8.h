#pragma once
#include <cstddef>
#include <string>

namespace orv {

// UTF-8 by hand where a text is encoded or decoded character by character in a hot loop (the
// book writer, the .xlsx scanner, the CLI's listings); elsewhere Qt's conversions do it.

// The longest UTF-8 form of one code point.
constexpr size_t kMaxUtf8Bytes = 4;

// Writes the UTF-8 form of the code point `aCode` (at most U+10FFFF; surrogates are the
// caller's to keep out) at `d`; returns the end of what was written.
inline char* PutUtf8(char* d, char32_t aCode) {
    if (aCode < 0x80) {
        *d++ = char(aCode);
    } else if (aCode < 0x800) {
        *d++ = char(0xC0 | (aCode >> 6));
        *d++ = char(0x80 | (aCode & 0x3F));
    } else if (aCode < 0x10000) {
        *d++ = char(0xE0 | (aCode >> 12));
        *d++ = char(0x80 | ((aCode >> 6) & 0x3F));
        *d++ = char(0x80 | (aCode & 0x3F));
    } else {
        *d++ = char(0xF0 | (aCode >> 18));
        *d++ = char(0x80 | ((aCode >> 12) & 0x3F));
        *d++ = char(0x80 | ((aCode >> 6) & 0x3F));
        *d++ = char(0x80 | (aCode & 0x3F));
    }
    return d;
}

// Appends the UTF-8 form of a code point to `aOut` (see PutUtf8).
inline void AppendUtf8Code(std::string& aOut, char32_t aCode) {
    char bytes[kMaxUtf8Bytes];
    aOut.append(bytes, size_t(PutUtf8(bytes, aCode) - bytes));
}

// A character read from UTF-8 text: its code point and how many bytes it took.
struct Utf8Char {
    char32_t Code = 0;
    size_t Length = 0;  // 0: the text ends inside the character
};

// The character at the start of the `aSize` bytes at `s` (aSize > 0), for text known to be well
// formed (Qt's own UTF-8, names in the source): the lead byte gives the length, the bytes after
// it are not checked, and a byte that leads no sequence stands for itself.
inline Utf8Char DecodeUtf8(const unsigned char* s, size_t aSize) {
    const unsigned c = s[0];
    Utf8Char r{c, 1};
    if ((c & 0xE0) == 0xC0) {
        r = {c & 0x1F, 2};
    } else if ((c & 0xF0) == 0xE0) {
        r = {c & 0x0F, 3};
    } else if ((c & 0xF8) == 0xF0) {
        r = {c & 0x07, 4};
    }
    if (r.Length > aSize) return {};
    for (size_t k = 1; k < r.Length; ++k) r.Code = (r.Code << 6) | (s[k] & 0x3F);
    return r;
}

}  // namespace orv
