#include "validate/Cp1251Encoding.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "common/CodePage.h"
#include "common/Utf8.h"

namespace orv {

namespace {

// The UTF-8 form of each windows-1251 byte, packed in the low bytes of a word (written whole,
// so one store puts any character in place), with its length (0 for the unassigned 0x98).
struct TUtf8Of {
    std::array<uint32_t, 256> Packed{};
    std::array<uint8_t, 256> Length{};
};

const TUtf8Of& Utf8Table() {
    static const TUtf8Of table = [] {
        TUtf8Of t;
        for (int b = 0; b < 256; ++b) {
            const char16_t u = Cp1251Char(uint8_t(b));
            if (u == 0xFFFD) continue;
            unsigned char bytes[4] = {};
            const char* end = PutUtf8(reinterpret_cast<char*>(bytes), u);
            t.Length[b] = uint8_t(end - reinterpret_cast<char*>(bytes));
            std::memcpy(&t.Packed[b], bytes, 4);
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
    for (; i < inSize; ++i) {
        const unsigned char b = aIn[i];
        const int n = t.Length[b];
        if (n == 0) {
            result = -2;
            break;
        }
        if (o + 4 <= outSize) {
            std::memcpy(aOut + o, &t.Packed[b], 4);
        } else if (o + n <= outSize) {
            std::memcpy(aOut + o, &t.Packed[b], size_t(n));
        } else {
            break;
        }
        o += n;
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
