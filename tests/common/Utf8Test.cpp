/*
 * AppendUtf8Code is checked against Qt's UTF-8 conversion at the first and last code point of each
 * encoded length. DecodeUtf8 must read each result back with the same code and byte count. A
 * second test fixes how lenient decoding is: a sequence cut short gives code 0 and length 0. A
 * byte that starts no sequence stands for its own value with length 1. Only the lead byte's length
 * is read.
 */
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "common/Utf8.h"

using namespace orv;

namespace {

// Each length's first and last code point, against Qt's conversion.
TEST(Utf8, EncodesEveryLengthAsQtDoes) {
    // The pairs 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000 sit on the borders between the one-,
    // two-, three- and four-byte forms.
    const char32_t codes[] = {0x00,   0x41,   0x7F,   0x80,    0x416,   0x7FF,   0x800,
                              0x20AC, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (const char32_t code : codes) {
        std::string out = "x";
        AppendUtf8Code(out, code);
        const QByteArray expected = "x" + QString::fromUcs4(&code, 1).toUtf8();
        EXPECT_EQ(out, expected.toStdString()) << std::hex << uint32_t(code);

        // The "x" prefix is skipped, so only the appended bytes are decoded.
        const auto* bytes = reinterpret_cast<const unsigned char*>(out.data()) + 1;
        const Utf8Char back = DecodeUtf8(bytes, out.size() - 1);
        EXPECT_EQ(back.Code, code) << std::hex << uint32_t(code);
        EXPECT_EQ(back.Length, out.size() - 1);
    }
}

TEST(Utf8, DecodesLeniently) {
    struct Case {
        const char* name;
        std::string bytes;
        char32_t code;
        size_t length;
    } cases[] = {
        {"a sequence cut short", "\xD0", 0, 0},
        {"a four-byte one cut short", "\xF0\x9F\x98", 0, 0},
        {"a stray continuation byte stands for itself", "\x80z", 0x80, 1},
        {"a byte that leads nothing stands for itself", "\xFFz", 0xFF, 1},
        {"only the lead byte's length is taken", "\xD0\x96\xD0", 0x416, 2},
    };
    for (const Case& c : cases) {
        const Utf8Char r =
            DecodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(r.Code, c.code) << c.name;
        EXPECT_EQ(r.Length, c.length) << c.name;
    }
}

}  // namespace
