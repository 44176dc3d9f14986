// The table converter that stands in for iconv's windows-1251 must convert as iconv does, both
// ways, in whatever pieces libxml2 hands it the bytes and the room.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "validate/Cp1251Encoding.h"
#include "validate/StreamCheck.h"

namespace orv {
namespace {

// iconv's conversion of the whole text into *aOut; false when it fails anywhere.
bool Iconv(const char* aTo, const char* aFrom, const std::string& aIn, std::string* aOut) {
    iconv_t cd = iconv_open(aTo, aFrom);
    EXPECT_NE(cd, iconv_t(-1));
    std::string out(aIn.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(aIn.data());
    size_t inLeft = aIn.size(), outLeft = out.size();
    char* o = out.data();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    *aOut = out;
    return r != size_t(-1);
}

// Converts in rounds as libxml2 does: at most aRoom bytes of output a call, the bytes not taken
// offered again. False when a call refuses the text; *aOut holds what came before.
template <class F>
bool InRounds(F aConvert, const std::string& aIn, int aRoom, std::string* aOut) {
    aOut->clear();
    size_t at = 0;
    while (at < aIn.size()) {
        unsigned char out[64];
        int outLen = aRoom, inLen = int(aIn.size() - at);
        const int r =
            aConvert(out, &outLen, reinterpret_cast<const unsigned char*>(aIn.data() + at), &inLen);
        aOut->append(reinterpret_cast<char*>(out), size_t(outLen));
        at += size_t(inLen);
        if (r == -2) return false;
        EXPECT_EQ(r, outLen);
        if (inLen == 0 && outLen == 0) return false;  // no progress: the text ends mid-character
    }
    return true;
}

TEST(Cp1251Encoding, EveryByteAsIconvConvertsIt) {
    for (int b = 0; b < 256; ++b) {
        const std::string in{'a', char(b), 'z'};
        std::string expected, got;
        const bool iconvOk = Iconv("UTF-8", "WINDOWS-1251", in, &expected);
        for (int room : {3, 4, 5, 64}) {
            SCOPED_TRACE(testing::Message() << "byte " << b << ", room " << room);
            EXPECT_EQ(InRounds(Cp1251ToUtf8, in, room, &got), iconvOk);
            if (iconvOk)
                EXPECT_EQ(got, expected);
            else
                EXPECT_EQ(got, "a");  // stopped at the byte, as libxml2's message then shows
        }
        // And back: the UTF-8 form of every assigned byte returns to the byte.
        if (iconvOk) {
            std::string back;
            EXPECT_TRUE(InRounds(Utf8ToCp1251, expected, 1, &back));
            EXPECT_EQ(back, in);
        }
    }
}

TEST(Cp1251Encoding, CharactersTheCodePageLacksStopTheWayOut) {
    for (const char* text : {"x€y", "x😀y", "xÿy", "xΩy"}) {
        std::string expected, got;
        const bool iconvOk = Iconv("WINDOWS-1251", "UTF-8", text, &expected);
        EXPECT_EQ(InRounds(Utf8ToCp1251, text, 64, &got), iconvOk) << text;
        EXPECT_EQ(got, iconvOk ? expected : std::string("x")) << text;
    }
    // A character cut by the end of the input is left for the next round.
    const std::string cut = "\xD0";
    unsigned char out[4];
    int outLen = 4, inLen = 1;
    EXPECT_EQ(
        Utf8ToCp1251(out, &outLen, reinterpret_cast<const unsigned char*>(cut.data()), &inLen), 0);
    EXPECT_EQ(inLen, 0);
}

// Through the check: a windows-1251 document reads as its text, and the unassigned byte stops
// the text where iconv stopped it.
TEST(Cp1251Encoding, DocumentsReadThroughTheTable) {
    std::string good;
    ASSERT_TRUE(Iconv("WINDOWS-1251", "UTF-8",
                      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                      "<R a=\"Ёлка №1 – «да»\"/>\n",
                      &good));
    TStreamCheck ok(nullptr, QString());
    ok.Feed(good.data(), good.size());
    ok.Finish();
    EXPECT_EQ(ok.ParseError(), QString());

    const std::string bad =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<R a=\"x\x98y\"/>\n";
    TStreamCheck check(nullptr, QString());
    check.Feed(bad.data(), bad.size());
    check.Finish();
    // The text iconv's conversion gave: the parser stops in the tag the byte cut short.
    EXPECT_EQ(check.ParseError(),
              QString::fromUtf8("Строка 2: Документ XML построен неверно: тег записан неверно: нет "
                                "знака \">\" в его конце, или значение атрибута не заключено в "
                                "кавычки (Couldn't find end of Start Tag R)"));
}

}  // namespace
}  // namespace orv
