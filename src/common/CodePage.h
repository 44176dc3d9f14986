#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace orv {

// 8-bit text in a Windows code page to UTF-16. 1251 (and 0, the system ANSI code page of the
// systems the program is made for) is decoded by our own table; others through Qt.
QString DecodeCodePage(const char* data, qsizetype size, int codePage);
QString DecodeCodePage(const QByteArray& bytes, int codePage);
// ISO 8859-1: each byte is the code unit of the same value.
constexpr int kLatin1CodePage = 28591;
// Whether DecodeCodePage has a decoder of its own for this 8-bit code page (others are
// decoded as windows-1251).
bool CanDecodeCodePage(int codePage);
// The UTF-16 code units of windows-1251 bytes 0x80..0xFF; U+FFFD marks the one unassigned byte
// (0x98).
extern const char16_t kCp1251High[128];
// The UTF-16 code unit of a windows-1251 byte.
inline char16_t Cp1251Char(uint8_t b) { return b < 0x80 ? char16_t(b) : kCp1251High[b - 0x80]; }
// n windows-1251 bytes decoded into n UTF-16 code units at `out`.
void DecodeCp1251(const char* data, qsizetype n, char16_t* out);

// n UTF-16 code units to n windows-1251 bytes at `out`; false, with `out` partly written, when
// the code page lacks one of them.
bool EncodeCp1251Exactly(const char16_t* data, qsizetype n, char* out);

// UTF-16 to windows-1251; characters the code page cannot hold become "?" and clear *lossless.
QByteArray EncodeCp1251(const QString& text, bool* lossless = nullptr);

// Whether windows-1251 holds the UTF-16 code unit.
bool IsCp1251Char(char16_t u);
// The windows-1251 byte of a UTF-16 code unit; 0 where the code page has none (and for U+0000).
uint8_t Cp1251Byte(char16_t u);

}  // namespace orv
