/*
 * Collects pictures and shapes from the Office drawing data of a workbook. AddGroupData reads the
 * picture store into FPictures, one entry per BSE; AddDrawing accumulates a sheet's drawing bytes
 * and ParseDrawing turns complete Sp, Opt and ClientAnchor atoms into TMSOShape entries,
 * remembering the latest as FLastShape. AddObject and AddTextObject then give that shape of the
 * current sheet its object type and text, AddNote gives a comment shape its cell and author, and
 * DropUnconfirmed discards shapes no object claimed.
 */
#include "xls/XLSDrawing.h"

#include <cmath>

#include "common/CodePage.h"
#include "xls/XLSError.h"
#include "xls/XLSText.h"

namespace orv::xls {

namespace {

// Office drawing record types.
constexpr uint16_t kBStoreContainer = 0xF001;
constexpr uint16_t kBSE = 0xF007;
constexpr uint16_t kSp = 0xF00A;
constexpr uint16_t kOpt = 0xF00B;
constexpr uint16_t kClientAnchor = 0xF010;
constexpr uint16_t kBlipFirst = 0xF018;
constexpr uint16_t kBlipLast = 0xF117;
constexpr uint16_t kBlipEmf = 0xF01A;
constexpr uint16_t kBlipWmf = 0xF01B;
constexpr uint16_t kBlipPict = 0xF01C;
constexpr uint16_t kPropPib = 0x0104;  // picture number of a picture shape

// Object record sub-records and object types.
constexpr uint16_t kFtCmo = 0x0015;
constexpr uint16_t kObjPicture = 0x0008;
constexpr uint16_t kObjComment = 0x0019;

constexpr size_t kHeaderSize = 8;
constexpr size_t kMetafileHeaderSize = 34;

// The ECursorShort handlers below also end here, so every malformed drawing reaches callers as
// EXLS_INVALIDDRAWING.
[[noreturn]] void Invalid() { throw EXLSError::Create(EXLS_INVALIDDRAWING); }

struct TRecordHeader {
    uint16_t Version, Instance, Type;
    uint32_t Length;
};

// The first word holds a 4-bit version in its low bits and a 12-bit instance above; e.g. 0x004F
// gives version 0x0F, a container, and instance 4.
TRecordHeader ReadHeader(TByteCursor& c) {
    TRecordHeader h;
    const uint16_t verInst = c.U16();
    h.Version = verInst & 0x0F;
    h.Instance = verInst >> 4;
    h.Type = c.U16();
    h.Length = c.U32();
    return h;
}

// The image bytes of a BLIP record (its identifiers and headers stripped).
QByteArray BlipBytes(const TRecordHeader& h, TByteCursor body) {
    size_t skip = 16;                   // identifier of the picture
    if (h.Instance & 0x01) skip += 16;  // a second identifier
    // E.g. an EMF with instance bit 0 set skips 16+16+34 = 66 bytes before the image.
    if (h.Type == kBlipEmf || h.Type == kBlipWmf || h.Type == kBlipPict)
        skip += kMetafileHeaderSize;
    else
        skip += 1;  // tag byte of bitmaps
    if (body.Remaining() < skip) Invalid();
    body.Skip(skip);
    return body.Bytes(body.Remaining());
}

}  // namespace

void TMSOData::Clear() { *this = TMSOData(); }

void TMSOData::AddGroupData(const QByteArray& data) {
    try {
        TByteCursor c(data);
        while (c.Remaining() >= kHeaderSize) {
            const TRecordHeader h = ReadHeader(c);
            // A container is entered by reading only its header, so its children follow in this
            // same loop; the picture store alone is parsed separately.
            if (h.Version == 0x0F && h.Type != kBStoreContainer) continue;  // enter containers
            if (h.Type == kBStoreContainer) {
                // The store's length is clipped to what remains, so an overlong store is read up
                // to the end of the data.
                TByteCursor store = c.Sub(std::min<size_t>(h.Length, c.Remaining()));
                while (store.Remaining() >= kHeaderSize) {
                    const TRecordHeader b = ReadHeader(store);
                    if (b.Type != kBSE) Invalid();
                    // A BSE longer than the store throws ECursorShort here, which the handler
                    // turns into Invalid.
                    TByteCursor bse = store.Sub(b.Length);
                    bse.Skip(1 + 1 + 16 + 2);  // blip types, identifier, tag
                    const uint32_t size = bse.U32();
                    bse.Skip(4 + 4 + 1);  // references, delay offset, unused
                    const uint8_t nameLength = bse.U8();
                    bse.Skip(2 + nameLength);
                    QByteArray picture;
                    // A BSE with size 0 or no room for an embedded record still adds an empty
                    // entry, keeping one entry per BSE.
                    if (size > 0 && bse.Remaining() >= kHeaderSize) {
                        const TRecordHeader blip = ReadHeader(bse);
                        if (blip.Type < kBlipFirst || blip.Type > kBlipLast) Invalid();
                        picture = BlipBytes(
                            blip, bse.Sub(std::min<size_t>(blip.Length, bse.Remaining())));
                    }
                    FPictures.push_back(picture);
                }
                continue;
            }
            c.Skip(std::min<size_t>(h.Length, c.Remaining()));
        }
    } catch (const ECursorShort&) {
        Invalid();
    }
}

void TMSOData::AddDrawing(int sheet, TByteCursor data) {
    // A new sheet discards the previous sheet's bytes and shape indexes but keeps FShapes.
    if (sheet != FSheet) {
        FSheet = sheet;
        FDrawing.clear();
        FParsed = 0;
        FLastShape = -1;
        FTextShape = -1;
    }
    // Parsing resumes from FParsed, so a record split across two drawing records is read once both
    // halves have arrived.
    FDrawing.append(reinterpret_cast<const char*>(data.Current()), qsizetype(data.Remaining()));
    ParseDrawing();
}

// Walks the records of the sheet's drawing data that are complete so far; containers are
// entered, atoms of interest read. A record that is not complete waits for the next drawing
// record of the sheet.
void TMSOData::ParseDrawing() {
    TByteCursor all(FDrawing);
    all.Skip(FParsed);
    while (all.Remaining() >= kHeaderSize) {
        TByteCursor c = all.Rest();
        const TRecordHeader h = ReadHeader(c);
        // A container header is stepped over alone, so its children are walked without waiting for
        // the whole container.
        if (h.Version == 0x0F) {
            all.Skip(kHeaderSize);
            continue;
        }
        // An incomplete atom stops the walk with FParsed before its header, so the next call reads
        // it again.
        if (c.Remaining() < h.Length) break;
        TByteCursor body = c.Sub(h.Length);
        all.Skip(kHeaderSize + h.Length);
        if (h.Type == kSp) {
            TMSOShape s;
            s.Sheet = FSheet;
            s.ShapeType = h.Instance;
            s.ShapeId = body.Remaining() >= 4 ? body.U32() : 0;
            FShapes.push_back(s);
            FLastShape = int(FShapes.size()) - 1;
        } else if (h.Type == kOpt && FLastShape >= 0) {
            // The instance counts 6-byte property entries, a 16-bit id with its top two bits
            // masked off and a 32-bit value; a short body ends the loop early.
            for (uint16_t i = 0; i < h.Instance && body.Remaining() >= 6; ++i) {
                const uint16_t id = body.U16() & 0x3FFF;
                const uint32_t value = body.U32();
                if (id == kPropPib) FShapes[size_t(FLastShape)].PictureNumber = int(value);
            }
        } else if (h.Type == kClientAnchor && FLastShape >= 0 && body.Remaining() >= 18) {
            TMSOAnchor& a = FShapes[size_t(FLastShape)].Anchor;
            body.Skip(2);
            a.Col1 = body.U16();
            a.Dx1 = body.U16();
            a.Row1 = body.U16();
            a.Dy1 = body.U16();
            a.Col2 = body.U16();
            a.Dx2 = body.U16();
            a.Row2 = body.U16();
            a.Dy2 = body.U16();
            FShapes[size_t(FLastShape)].HasAnchor = true;
        }
    }
    FParsed = all.Position();
}

void TMSOData::AddObject(int sheet, TByteCursor c) {
    try {
        // The first sub-record must be ftCmo and its next word at least 6.
        if (c.U16() != kFtCmo || c.U16() < 6) Invalid();
        const uint16_t type = c.U16();
        const uint16_t id = c.U16();
        if (sheet != FSheet || FLastShape < 0) return;  // an object without a shape: a form control
        TMSOShape& s = FShapes[size_t(FLastShape)];
        // Only the first object after a shape claims it; later ones are ignored.
        if (s.Confirmed) return;
        s.Confirmed = true;
        s.ObjectType = type;
        s.ObjectId = id;
        s.Kind = type == kObjPicture   ? TMSOShape::skPicture
                 : type == kObjComment ? TMSOShape::skComment
                                       : TMSOShape::skOther;
        // The claimed shape receives the text of the following text object records.
        FTextShape = FLastShape;
    } catch (const ECursorShort&) {
        Invalid();
    }
}

void TMSOData::AddTextObject(int sheet, int part, TByteCursor c, int codePage) {
    if (sheet != FSheet || FTextShape < 0) return;
    TMSOShape& s = FShapes[size_t(FTextShape)];
    try {
        // Part 0 gives the text length after 10 skipped bytes, part 1 the characters, and any
        // other part the formatting runs.
        if (part == 0) {
            c.Skip(10);
            FTextLength = c.U16();
        } else if (part == 1) {
            if (c.AtEnd()) return;
            const bool wide = c.U8() & 0x01;
            // The length is clipped to what the record holds; e.g. FTextLength 20 with 30 bytes
            // after a wide flag gives 15 characters.
            const size_t n =
                std::min<size_t>(FTextLength, wide ? c.Remaining() / 2 : c.Remaining());
            s.Text = wide ? c.Utf16(n)
                          : DecodeCodePage(reinterpret_cast<const char*>(c.Take(n)), qsizetype(n),
                                           codePage);
        } else {
            s.Runs.clear();
            // Each run entry is 8 bytes: first character, font and 4 skipped bytes.
            while (c.Remaining() >= 8) {
                TFormatRun run;
                run.First = c.U16();
                run.Font = c.U16();
                c.Skip(4);
                if (run.First >= s.Text.size()) break;  // the closing run marks the end
                s.Runs.push_back(run);
            }
        }
    } catch (const ECursorShort&) {
        Invalid();
    }
}

void TMSOData::AddNote(int sheet, TByteCursor c, int codePage) {
    try {
        const uint16_t row = c.U16();
        const uint16_t col = c.U16();
        c.Skip(2);
        const uint16_t id = c.U16();
        QString author;
        // With fewer than 3 bytes left the author stays empty.
        if (c.Remaining() >= 3) author = ReadXLString(c, codePage);
        // Only the first confirmed comment shape of the sheet with this object id takes the note;
        // a note matching none changes nothing.
        for (TMSOShape& s : FShapes) {
            if (s.Sheet == sheet && s.Confirmed && s.ObjectId == id &&
                s.Kind == TMSOShape::skComment) {
                s.Row = row;
                s.Col = col;
                s.Author = author;
                return;
            }
        }
    } catch (const ECursorShort&) {
        Invalid();
    }
}

void TMSOData::DropUnconfirmed() {
    std::vector<TMSOShape> kept;
    for (TMSOShape& s : FShapes)
        if (s.Confirmed) kept.push_back(std::move(s));
    FShapes.swap(kept);
    // Both indexes are reset because the positions in FShapes have changed.
    FLastShape = FTextShape = -1;
}

int AnchorColumnOffsetPx(uint16_t dx, int columnWidthPx) {
    // dx is in 1/1024 of the column width; e.g. 512 in a 64-pixel column gives 32 pixels.
    return int(std::lround(double(dx) * columnWidthPx / 1024.0));
}

int AnchorRowOffsetPx(uint16_t dy, int rowHeightPx) {
    // dy is in 1/256 of the row height; e.g. 128 in a 20-pixel row gives 10 pixels.
    return int(std::lround(double(dy) * rowHeightPx / 256.0));
}

void AnchorSizePx(const TMSOAnchor& a, const std::function<int(int)>& columnWidthPx,
                  const std::function<int(int)>& rowHeightPx, int& width, int& height) {
    // E.g. Col1 1, Col2 3, Dx1 0 and Dx2 512 with 64-pixel columns give 64+64+32 = 160 pixels.
    const int lastCol = std::min<int>(a.Col2, 255);
    width = 0;
    for (int col = a.Col1; col < lastCol; ++col) width += columnWidthPx(col);
    width += AnchorColumnOffsetPx(a.Dx2, columnWidthPx(lastCol)) -
             AnchorColumnOffsetPx(a.Dx1, columnWidthPx(std::min<int>(a.Col1, 255)));
    height = 0;
    // Height adds whole rows from Row1 up to Row2, then the offset into Row2 minus the offset into
    // Row1.
    for (int row = a.Row1; row < a.Row2; ++row) height += rowHeightPx(row);
    height += AnchorRowOffsetPx(a.Dy2, rowHeightPx(a.Row2)) -
              AnchorRowOffsetPx(a.Dy1, rowHeightPx(a.Row1));
}

}  // namespace orv::xls
