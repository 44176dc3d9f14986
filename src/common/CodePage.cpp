/*
 * Converts between windows-1251 and UTF-16 using the program's own table of the upper half and a
 * reverse table built from it. Other code pages are decoded as Latin-1, as UTF-8, or through a Qt
 * decoder looked up by name, and any code page left over falls back to windows-1251. Encoding goes
 * only to windows-1251: either a character the code page lacks becomes "?", or the call stops with
 * false.
 */
#include "common/CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace orv {

// clang-format off
const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};
// clang-format on

namespace {

// The reverse map, built once: UTF-16 code unit -> byte, 0 where the code page has none.
const std::array<uint8_t, 0x10000>& Cp1251Reverse() {
    // Built once, on the first call; C++ makes the initialisation of a function-local static
    // happen only once, even across threads. Every entry starts at 0, which stands for "no byte".
    // Entries below 0x80 are never filled, so every caller tests u < 0x80 before looking a code
    // unit up.
    static const std::array<uint8_t, 0x10000> table = [] {
        std::array<uint8_t, 0x10000> t{};
        for (int b = 0x80; b < 0x100; ++b)
            if (kCp1251High[b - 0x80] != 0xFFFD) t[kCp1251High[b - 0x80]] = uint8_t(b);
        return t;
    }();
    return table;
}

// clang-format off
const char* CodePageName(int codePage) {
    // Gives null for a number not listed here; CanDecodeCodePage then says no, and DecodeCodePage
    // falls back to windows-1251.
    switch (codePage) {
        case 874: return "windows-874";
        case 932: return "Shift_JIS";
        case 936: return "GBK";
        case 949: return "windows-949";
        case 950: return "Big5";
        case 1250: return "windows-1250";
        case 1252: return "windows-1252";
        case 1253: return "windows-1253";
        case 1254: return "windows-1254";
        case 1255: return "windows-1255";
        case 1256: return "windows-1256";
        case 1257: return "windows-1257";
        case 1258: return "windows-1258";
        case 437: return "IBM437";
        case 850: return "IBM850";
        case 866: return "IBM866";
        case 737: return "IBM737";
        case 775: return "IBM775";
        case 852: return "IBM852";
        case 855: return "IBM855";
        case 857: return "IBM857";
        case 860: return "IBM860";
        case 861: return "IBM861";
        case 862: return "IBM862";
        case 863: return "IBM863";
        case 864: return "IBM864";
        case 865: return "IBM865";
        case 869: return "IBM869";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        // The Macintosh code pages, by the names of the converters that know them.
        case 10000: return "macintosh";
        case 10006: return "x-mac-greek";
        case 10007: return "x-mac-cyrillic";
        case 10029: return "x-mac-centraleurroman";
        case 10081: return "x-mac-turkish";
        default: return nullptr;
    }
}
// clang-format on

bool IsLatin1CodePage(int codePage) {
    // These code pages take the Latin-1 path, where each byte becomes the code unit of the same
    // value.
    return codePage == 367 || codePage == 20127 || codePage == kLatin1CodePage ||
           codePage == 32768 || codePage == 32769;
}

}  // namespace

void DecodeCp1251(const char* data, qsizetype n, char16_t* out) {
    for (qsizetype i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(data[i]);
        // Each byte gives exactly one code unit, so `out` must have room for n of them.
        out[i] = b < 0x80 ? char16_t(b) : kCp1251High[b - 0x80];
    }
}

bool CanDecodeCodePage(int codePage) {
    // Any other code page counts only when it has a name here and the Qt build can decode that
    // name.
    if (codePage == 1251 || IsLatin1CodePage(codePage)) return true;
    const char* name = CodePageName(codePage);
    return name && QStringDecoder(name).isValid();
}

QString DecodeCodePage(const char* data, qsizetype size, int codePage) {
    // 0 takes the same table as 1251.
    if (codePage == 1251 || codePage == 0) {
        // The string is left uninitialised because DecodeCp1251 writes every one of its size code
        // units.
        QString out(size, Qt::Uninitialized);
        DecodeCp1251(data, size, reinterpret_cast<char16_t*>(out.data()));
        return out;
    }
    // 1200 is decoded as UTF-8 here as well, the same as 65001.
    if (codePage == 1200 || codePage == 65001) return QString::fromUtf8(data, size);
    if (IsLatin1CodePage(codePage)) return QString::fromLatin1(data, size);
    if (const char* name = CodePageName(codePage)) {
        QStringDecoder dec(name);
        // When Qt has no decoder for the name, decoding falls through to the windows-1251 fallback
        // below.
        if (dec.isValid()) return dec.decode(QByteArrayView(data, size));
    }
    // A code page we cannot decode: the program's own code page.
    return DecodeCodePage(data, size, 1251);
}

QString DecodeCodePage(const QByteArray& bytes, int codePage) {
    return DecodeCodePage(bytes.constData(), bytes.size(), codePage);
}

QByteArray EncodeCp1251(const QString& text, bool* lossless) {
    const auto& rev = Cp1251Reverse();
    QByteArray out;
    // Each code unit gives one byte, so the output is never longer than the input.
    out.reserve(text.size());
    bool ok = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (uint8_t b = rev[u]) {
            out.append(char(b));
        } else {
            out.append('?');
            ok = false;
        }
    }
    if (lossless) *lossless = ok;
    return out;
}

bool EncodeCp1251Exactly(const char16_t* data, qsizetype n, char* out) {
    const auto& rev = Cp1251Reverse();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i];
        if (u < 0x80) {
            out[i] = char(u);
            continue;
        }
        const uint8_t b = rev[u];
        // Stops at the first code unit the table lacks; bytes before position i are already in
        // `out`.
        if (b == 0) return false;
        out[i] = char(b);
    }
    return true;
}

bool IsCp1251Char(char16_t u) { return u < 0x80 || Cp1251Reverse()[u] != 0; }

uint8_t Cp1251Byte(char16_t u) { return u < 0x80 ? uint8_t(u) : Cp1251Reverse()[u]; }

}  // namespace orv
