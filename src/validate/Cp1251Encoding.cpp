#include "validate/Cp1251Encoding.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>

#include <array>
#include <cstdint>

#include "common/CodePage.h"
#include "common/Utf8.h"

namespace orv {

namespace {

// The UTF-8 form of each windows-1251 byte, with its length (0 for the unassigned 0x98).
struct TUtf8Of {
    std::array<std::array<unsigned char, 3>, 256> Bytes{};
    std::array<uint8_t, 256> Length{};
};

const TUtf8Of& Utf8Table() {
    static const TUtf8Of table = [] {
        TUtf8Of t;
        for (int b = 0; b < 256; ++b) {
            const char16_t u = Cp1251Char(uint8_t(b));
            if (u == 0xFFFD) continue;
            char bytes[kMaxUtf8Bytes];
            const char* end = PutUtf8(bytes, u);
            t.Length[b] = uint8_t(end - bytes);
            for (int k = 0; k < t.Length[b]; ++k) t.Bytes[b][k] = uint8_t(bytes[k]);
        }
        return t;
    }();
    return table;
}

}  // namespace

int Cp1251ToUtf8(unsigned char* aOut, int* aOutLen, const unsigned char* aIn, int* aInLen) {
    const TUtf8Of& t = Utf8Table();
    const int inSize = *aInLen, outSize = *aOutLen;
    int i = 0, o = 0;
    int result = 0;
    while (i < inSize) {
        const unsigned char b = aIn[i];
        if (b < 0x80) {
            if (o >= outSize) break;
            aOut[o++] = b;
            ++i;
            continue;
        }
        const int n = t.Length[b];
        if (n == 0) {
            result = -2;
            break;
        }
        if (o + n > outSize) break;
        for (int k = 0; k < n; ++k) aOut[o + k] = t.Bytes[b][k];
        o += n;
        ++i;
    }
    *aInLen = i;
    *aOutLen = o;
    return result < 0 ? result : o;
}

int Utf8ToCp1251(unsigned char* aOut, int* aOutLen, const unsigned char* aIn, int* aInLen) {
    const int inSize = *aInLen, outSize = *aOutLen;
    int i = 0, o = 0;
    int result = 0;
    while (i < inSize && o < outSize) {
        if (aIn[i] < 0x80) {
            aOut[o++] = aIn[i++];
            continue;
        }
        const Utf8Char c = DecodeUtf8(aIn + i, size_t(inSize - i));
        if (c.Length == 0) break;  // the rest of the character comes with the next bytes
        const uint8_t b = c.Code < 0x10000 ? Cp1251Byte(char16_t(c.Code)) : 0;
        if (b < 0x80) {  // not in the code page (0x00-0x7F are taken above)
            result = -2;
            break;
        }
        aOut[o++] = b;
        i += int(c.Length);
    }
    *aInLen = i;
    *aOutLen = o;
    return result < 0 ? result : o;
}

void UseTableCp1251() {
    static const bool registered = [] {
        xmlInitParser();
        // Registered handlers are looked up by name before iconv is asked.
        return xmlNewCharEncodingHandler("WINDOWS-1251", Cp1251ToUtf8, Utf8ToCp1251) != nullptr;
    }();
    (void)registered;
}

}  // namespace orv
