#pragma once
#include <QByteArray>
#include <QStringView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/CodePage.h"
#include "common/Utf8.h"

namespace orv::cli {

// Lines of tab-separated UTF-8 texts (book lines, cell listings), collected in a large buffer and
// written in big blocks: a long book has millions of cell texts.
class LineOutput {
public:
    explicit LineOutput(FILE* aStream) : FStream(aStream) { Room(kBlock + 4096); }
    ~LineOutput() { Flush(); }
    LineOutput(const LineOutput&) = delete;
    LineOutput& operator=(const LineOutput&) = delete;

    // A cell text with backslash, TAB, CR and LF written as \\, \t, \r and \n.
    void AppendEscaped(QStringView aText) {
        const char16_t* p = reinterpret_cast<const char16_t*>(aText.data());
        const char16_t* const end = p + aText.size();
        // At most three bytes per code unit; written in place, then the length is what was
        // written.
        char* d = Room(3 * size_t(aText.size()));
        for (; p != end; ++p) {
            const char16_t u = *p;
            if (u < 0x80) {
                if (u >= 0x20 && u != '\\') {
                    *d++ = char(u);
                    continue;
                }
                d = PutAscii(d, char(u));
            } else if (u < 0xD800 || u > 0xDFFF) {
                d = PutUtf8(d, u);
            } else {
                return AppendEscapedViaQt(aText);
            }
        }
        FLength = size_t(d - FBuffer.get());
    }
    // As AppendEscaped, for a text kept as windows-1251 bytes (one a character).
    void AppendEscapedCp1251(const char* aData, size_t aLength) {
        const auto* p = reinterpret_cast<const unsigned char*>(aData);
        char* d = Room(3 * aLength);
        for (const unsigned char* end = p + aLength; p != end; ++p) {
            const unsigned char b = *p;
            if (b >= 0x20 && b < 0x80 && b != '\\')
                *d++ = char(b);
            else if (b < 0x80)
                d = PutAscii(d, char(b));
            else
                d = PutUtf8(d, Cp1251Char(b));
        }
        FLength = size_t(d - FBuffer.get());
    }
    void Append(char aChar) { *Room(1) = aChar, ++FLength; }
    // Ends a line; the buffer goes out once it holds a block.
    void EndLine() {
        Append('\n');
        if (FLength >= kBlock) Flush();
    }
    void Flush() {
        if (FLength > 0) std::fwrite(FBuffer.get(), 1, FLength, FStream);
        FLength = 0;
    }

private:
    static constexpr size_t kBlock = size_t(1) << 16;

    // Where n more bytes may be written (the buffer grows when they do not fit).
    char* Room(size_t n) {
        if (FLength + n > FCapacity) {
            const size_t capacity = std::max(FLength + n, 2 * FCapacity);
            std::unique_ptr<char[]> grown(new char[capacity]);  // not zeroed: written before use
            if (FLength > 0) std::memcpy(grown.get(), FBuffer.get(), FLength);
            FBuffer = std::move(grown);
            FCapacity = capacity;
        }
        return FBuffer.get() + FLength;
    }

    // An ASCII character at `d`, backslash, TAB, CR and LF as their escapes; returns the end.
    static char* PutAscii(char* d, char aChar) {
        char escaped = 0;
        switch (aChar) {
            case '\\':
                escaped = '\\';
                break;
            case '\t':
                escaped = 't';
                break;
            case '\r':
                escaped = 'r';
                break;
            case '\n':
                escaped = 'n';
                break;
            default:
                *d++ = aChar;
                return d;
        }
        *d++ = '\\';
        *d++ = escaped;
        return d;
    }

    // Texts with surrogates take Qt's UTF-8 conversion (pairs and lone halves alike); the
    // escaped characters are ASCII, which no multi-byte sequence contains.
    void AppendEscapedViaQt(QStringView aText) {
        const QByteArray bytes = aText.toUtf8();
        char* d = Room(2 * size_t(bytes.size()));
        for (const char c : bytes) d = PutAscii(d, c);
        FLength = size_t(d - FBuffer.get());
    }

    FILE* FStream;
    std::unique_ptr<char[]> FBuffer;
    size_t FLength = 0;
    size_t FCapacity = 0;
};

}  // namespace orv::cli
