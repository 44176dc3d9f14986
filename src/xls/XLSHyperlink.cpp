/*
 * Decodes an HLINK record into the cells it covers, a link kind and a target string.
 * DecodeHyperlink reads the fixed head, then each optional part in the order the flag bits allow.
 * It hands the moniker to a reader chosen by the saved-as-string flag or by the class identifier
 * that follows. The readers take the cursor by reference and advance it past what they read, so
 * each later field lines up only if every earlier part is read whole. A short read, an overlong
 * length or an unknown moniker class ends in EXLS_INVALIDHLINK.
 */
#include "xls/XLSHyperlink.h"

#include <cstring>

#include "common/CodePage.h"
#include "xls/XLSError.h"

namespace orv::xls {

namespace {

// Flags of the hyperlink object.
constexpr uint32_t kHasMoniker = 0x01;
constexpr uint32_t kHasLocation = 0x08;
constexpr uint32_t kHasDisplayName = 0x10;
constexpr uint32_t kHasGuid = 0x20;
constexpr uint32_t kHasCreationTime = 0x40;
constexpr uint32_t kHasFrameName = 0x80;
constexpr uint32_t kMonikerSavedAsString = 0x100;

// Class identifiers of the monikers, as stored.
constexpr uint8_t kUrlMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                     0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr uint8_t kFileMoniker[16] = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Upper bound of a length field: no text is longer than the record.
constexpr uint32_t kMaxChars = 0x10000;

// Never returns, so a caller can use it as the last branch of a function that must yield a value.
[[noreturn]] void Invalid() { throw EXLSError::Create(EXLS_INVALIDHLINK); }

// Cuts the text at its first zero character and keeps the whole string when there is none, so
// "ab\0cd" gives "ab".
QString UpToNull(const QString& s) {
    const qsizetype z = s.indexOf(QChar(u'\0'));
    return z < 0 ? s : s.left(z);
}

// A character count (the terminating zero included) and that many UTF-16 characters.
QString ReadHyperlinkString(TByteCursor& c) {
    // The count comes from the file and is checked against kMaxChars before Utf16 reads that many
    // characters, which bounds the allocation.
    const uint32_t n = c.U32();
    if (n > kMaxChars) Invalid();
    return UpToNull(c.Utf16(n));
}

QString ReadUrlMoniker(TByteCursor& c) {
    const uint32_t size = c.U32();
    // The body is a sub-cursor of exactly size bytes, so the outer cursor moves past the whole
    // moniker even when the text inside ends early; an odd trailing byte is dropped by the
    // division.
    TByteCursor body = c.Sub(size);
    return UpToNull(body.Utf16(body.Remaining() / 2));
}

QString ReadFileMoniker(TByteCursor& c, int codePage) {
    const uint16_t anti = c.U16();
    const uint32_t ansiLength = c.U32();
    // The ANSI path is cut at its first zero byte, or taken whole when it has none, and then
    // decoded with the workbook's code page.
    const uint8_t* ansi = c.Take(ansiLength);
    size_t n = 0;
    while (n < ansiLength && ansi[n] != 0) ++n;
    QString path = DecodeCodePage(reinterpret_cast<const char*>(ansi), qsizetype(n), codePage);
    c.Skip(2 + 2 + 16 + 4);  // end server, version, reserved
    const uint32_t extraSize = c.U32();
    // When the extra block is present, its UTF-16 path replaces the ANSI one; bytes / 2 turns its
    // byte length into a character count.
    if (extraSize > 0) {
        TByteCursor extra = c.Sub(extraSize);
        const uint32_t bytes = extra.U32();
        extra.Skip(2);  // key value
        path = UpToNull(extra.Utf16(bytes / 2));
    }
    QString prefix;
    // Each count adds one "..\" and the count is capped at 256, so a count of 2 and the path
    // "a.xls" give "..\..\a.xls".
    for (uint16_t i = 0; i < anti && i < 256; ++i) prefix += QStringLiteral("..\\");
    return prefix + path;
}

}  // namespace

THyperlinkData DecodeHyperlink(TByteCursor c, int codePage) {
    THyperlinkData h;
    try {
        h.RowFirst = c.U16();
        h.RowLast = c.U16();
        h.ColFirst = c.U16();
        h.ColLast = c.U16();
        c.Skip(16);  // class of the hyperlink object
        c.Skip(4);   // stream version
        const uint32_t flags = c.U32();
        if (flags & kHasDisplayName) h.DisplayName = ReadHyperlinkString(c);
        if (flags & kHasFrameName) ReadHyperlinkString(c);
        QString moniker;
        bool haveMoniker = false;
        if (flags & kHasMoniker) {
            haveMoniker = true;
            if (flags & kMonikerSavedAsString) {
                moniker = ReadHyperlinkString(c);
                h.Kind = hlkUNC;
            } else {
                const uint8_t* clsid = c.Take(16);
                if (std::memcmp(clsid, kUrlMoniker, 16) == 0) {
                    moniker = ReadUrlMoniker(c);
                    h.Kind = hlkURL;
                } else if (std::memcmp(clsid, kFileMoniker, 16) == 0) {
                    moniker = ReadFileMoniker(c, codePage);
                    h.Kind = hlkFile;
                } else {
                    Invalid();  // a moniker whose length we cannot know
                }
            }
        }
        if (flags & kHasLocation) h.Location = ReadHyperlinkString(c);
        if (flags & kHasGuid) c.Skip(16);
        if (flags & kHasCreationTime) c.Skip(8);
        // With a moniker and a location the target is "moniker#location". With no moniker the kind
        // becomes hlkLocation and the target is the location alone, which is empty when the record
        // has neither.
        if (haveMoniker) {
            h.Target = moniker;
            if (!h.Location.isEmpty()) h.Target += QLatin1Char('#') + h.Location;
        } else {
            h.Kind = hlkLocation;
            h.Target = h.Location;
        }
    } catch (const ECursorShort&) {
        Invalid();
    }
    return h;
}

}  // namespace orv::xls
