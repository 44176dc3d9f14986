#include "xls/XLSReader.h"

#include <QIODevice>
#include <array>
#include <cmath>
#include <cstring>

#include "common/CodePage.h"
#include "common/FormatCodes.h"
#include "common/ValueText.h"
#include "xls/XLSError.h"
#include "xls/XLSHyperlink.h"
#include "xls/XLSText.h"
#include "xls/XLSValidation.h"

namespace orv::xls {

namespace {

const char* const kWorkbookStream = "Workbook";
// The stream name of Excel 5.0/95 (BIFF5 and BIFF7), under which some writers also store BIFF8
// records.
const char* const kBookStream = "Book";

// BOF versions: Excel 97 and later (BIFF8), Excel 5.0/95 (BIFF5 and BIFF7).
constexpr uint16_t kBiff8Version = 0x0600;
constexpr uint16_t kBiff5Version = 0x0500;

// BOF substream types.
constexpr uint16_t kBofGlobals = 0x0005;
constexpr uint16_t kBofWorksheet = 0x0010;

// The workbook's record stream: "Workbook", else a "Book" stream that begins with the BOF of
// BIFF8 or of Excel 5.0/95 (one of an older Excel is refused as before). Names compare without
// case.
TCFileStream* FindWorkbookStream(TCFile& cfile) {
    if (auto* stream = dynamic_cast<TCFileStream*>(cfile.Root()->FindItem(kWorkbookStream)))
        return stream;
    auto* book = dynamic_cast<TCFileStream*>(cfile.Root()->FindItem(kBookStream));
    if (!book) return nullptr;
    uint16_t id = 0, size = 0, version = 0;
    book->Seek(0, 0);
    const bool known = book->ReadWord(id) && book->ReadWord(size) && book->ReadWord(version) &&
                       id == 0x0809 && (version == kBiff8Version || version == kBiff5Version);
    book->Seek(0, 0);
    return known ? book : nullptr;
}

struct TDispatchEntry {
    uint16_t Id;
    TXLSReader::THandler Handler;
};

// The row, column and XF index that every single-cell record begins with.
struct TCellHeader {
    uint16_t Row, Col, XF;
};

TCellHeader ReadCellHeader(TByteCursor& c) {
    TCellHeader h;
    h.Row = c.U16();
    h.Col = c.U16();
    h.XF = c.U16();
    return h;
}

// A FILEPASS record: RC4 encryption with its salt and password verifier, or why this reader
// cannot decrypt the workbook.
struct TFilePass {
    enum TKind { fpRC4, fpOtherType, fpStrongEncryption, fpShort } Kind = fpShort;
    const uint8_t* Salt = nullptr;
    const uint8_t* Verifier = nullptr;
    const uint8_t* VerifierHash = nullptr;
};

// The pointers point into data, which must outlive the result.
TFilePass ParseFilePass(TByteCursor c) {
    TFilePass p;
    try {
        if (c.U16() != 1) {
            p.Kind = TFilePass::fpOtherType;  // XOR obfuscation and unknown types
            return p;
        }
        c.Skip(2);  // major version
        if (c.U16() != 1) {
            p.Kind = TFilePass::fpStrongEncryption;  // CryptoAPI RC4
            return p;
        }
        p.Salt = c.Take(16);
        p.Verifier = c.Take(16);
        p.VerifierHash = c.Take(16);
        p.Kind = TFilePass::fpRC4;
    } catch (const ECursorShort&) {
        p.Kind = TFilePass::fpShort;
    }
    return p;
}

}  // namespace

// The handled records; every other identifier is consumed without effect (among them
// DIMENSIONS, WINDOW1, STYLE, EXTSST, ARRAY and any CONTINUE no handler asked for).
struct TReaderDispatch {
    static const std::array<TXLSReader::THandler, 0x1000>& Index();
};

#define ORV_HANDLER(id, fn) \
    { rec::id, &TXLSReader::fn }
const std::array<TXLSReader::THandler, 0x1000>& TReaderDispatch::Index() {
    static const TDispatchEntry kDispatchTable[] = {
        ORV_HANDLER(kFormula, HandleFormula),
        ORV_HANDLER(kEOF, HandleEOF),
        ORV_HANDLER(kPassword, HandlePassword),
        ORV_HANDLER(kHeader, HandleHeaderFooter),
        ORV_HANDLER(kFooter, HandleHeaderFooter),
        ORV_HANDLER(kExternSheet, HandleExternSheet),
        ORV_HANDLER(kName, HandleName),
        ORV_HANDLER(kNote, HandleNote),
        ORV_HANDLER(kDateMode, HandleDateMode),
        ORV_HANDLER(kCodePage, HandleCodePage),
        ORV_HANDLER(kExternName, HandleExternName),
        ORV_HANDLER(kLeftMargin, HandleMargin),
        ORV_HANDLER(kRightMargin, HandleMargin),
        ORV_HANDLER(kTopMargin, HandleMargin),
        ORV_HANDLER(kBottomMargin, HandleMargin),
        ORV_HANDLER(kPrintHeaders, HandlePrintFlag),
        ORV_HANDLER(kPrintGridLines, HandlePrintFlag),
        ORV_HANDLER(kFilePass, HandleFilePass),
        ORV_HANDLER(kFont, HandleFont),
        ORV_HANDLER(kPane, HandlePane),
        ORV_HANDLER(kObj, HandleObj),
        ORV_HANDLER(kColInfo, HandleColInfo),
        ORV_HANDLER(kWsBool, HandleWsBool),
        ORV_HANDLER(kHCenter, HandlePrintFlag),
        ORV_HANDLER(kVCenter, HandlePrintFlag),
        ORV_HANDLER(kBoundSheet, HandleBoundSheet),
        ORV_HANDLER(kPalette, HandlePalette),
        ORV_HANDLER(kScl, HandleScl),
        ORV_HANDLER(kSetup, HandleSetup),
        ORV_HANDLER(kMulRk, HandleMulRK),
        ORV_HANDLER(kMulBlank, HandleMulBlank),
        ORV_HANDLER(kXF, HandleXF),
        ORV_HANDLER(kMergedCells, HandleMergedCells),
        ORV_HANDLER(kMsoDrawingGroup, HandleMsoDrawingGroup),
        ORV_HANDLER(kMsoDrawing, HandleMsoDrawing),
        ORV_HANDLER(kSst, HandleSST),
        ORV_HANDLER(kLabelSst, HandleLabelSST),
        ORV_HANDLER(kSupBook, HandleSupBook),
        ORV_HANDLER(kTxo, HandleTxo),
        ORV_HANDLER(kHLink, HandleHLink),
        ORV_HANDLER(kDV, HandleDV),
        ORV_HANDLER(kBlank, HandleBlank),
        ORV_HANDLER(kNumber, HandleNumber),
        ORV_HANDLER(kLabel, HandleLabel),
        ORV_HANDLER(kRString, HandleLabel),
        ORV_HANDLER(kBoolErr, HandleBoolErr),
        ORV_HANDLER(kString, HandleString),
        ORV_HANDLER(kRow, HandleRow),
        ORV_HANDLER(kWindow2, HandleWindow2),
        ORV_HANDLER(kRK, HandleRK),
        ORV_HANDLER(kFormat, HandleFormat),
        ORV_HANDLER(kFormula4, HandleFormula),
        ORV_HANDLER(kShrFmla, HandleShrFmla),
        ORV_HANDLER(kBOF, HandleBOF),
        ORV_HANDLER(kFeatHeadr, HandleFeatHeadr),
    };
    // Indexed by record identifier, built once.
    static const auto index = [] {
        std::array<TXLSReader::THandler, 0x1000> a{};
        for (const TDispatchEntry& e : kDispatchTable) a[e.Id] = e.Handler;
        return a;
    }();
    return index;
}
#undef ORV_HANDLER

double DecodeRK(uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = double(int32_t(rk & 0xFFFFFFFCu) / 4);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    if (rk & 0x01) v /= 100;
    return v;
}

TXLSReader::TXLSReader(TXLSFile& AXLSFile)
    : FXLSFile(AXLSFile),
      FWorkbook(AXLSFile.Workbook()),
      FLinkTable(AXLSFile.LinkTable()),
      FCodePage(AXLSFile.CodePage()) {}

TXLSReader::~TXLSReader() = default;

// ---------------------------------------------------------------------------------------------
// The read

void TXLSReader::ReadFromFile(const QString& AFileName, const QString& APassword,
                              const TReaderOptions& AOptions) {
    FXLSFile.Clear();
    TCFile cfile(cfCreateFromFile, AFileName);
    Read(cfile, APassword, AOptions);
}

void TXLSReader::ReadFromStream(QIODevice* AStream, const QString& APassword,
                                const TReaderOptions& AOptions) {
    if (!AStream) return;
    FXLSFile.Clear();
    std::unique_ptr<TCFile> cfile = TCFile::CreateFromStream(*AStream);
    Read(*cfile, APassword, AOptions);
}

void TXLSReader::ReadFromBytes(const QByteArray& ABytes, const QString& APassword,
                               const TReaderOptions& AOptions) {
    FXLSFile.Clear();
    std::unique_ptr<TCFile> cfile = TCFile::CreateFromBytes(ABytes);
    Read(*cfile, APassword, AOptions);
}

// The read of an open container, whichever way it was opened: the one place that takes the
// options and the password.
void TXLSReader::Read(TCFile& cfile, const QString& APassword, const TReaderOptions& AOptions) {
    FOptions = AOptions;
    FPassword = APassword;
    // 8-bit texts of BIFF8 hold the low bytes of UTF-16 code units, unless a CODEPAGE record
    // names the 8-bit code page they were written in.
    FCodePage = kLatin1CodePage;
    FXLSFile.SetCodePage(FCodePage);
    RecordLoop(cfile);
    FinalPasses();
}

void TXLSReader::RecordLoop(TCFile& cfile) {
    TCFileStream* stream = FindWorkbookStream(cfile);
    if (!stream)
        throw EXLSError::CreateFmt(EXLS_STREAMNOTFOUND, QString::fromLatin1(kWorkbookStream));
    FWorkbook.SetProcessingState(psReading);
    FWorkbookStream = std::make_unique<TBIFFStream>(*stream);
    FWorkbookStream->Reset();
    FBIFFRecord = &FWorkbookStream->BIFFRecord();
    FBIFFRecordProcessed = true;
    struct TStreamRelease {
        TXLSReader& R;
        ~TStreamRelease() {
            R.FBIFFRecord = nullptr;
            R.FWorkbookStream.reset();
        }
    } release{*this};
    while (Fetch()) Dispatch();
    WarnIfShort();
    FWorkbook.SetProcessingState(psDataFromFile);
}

// A stream that ends before every sheet it lists is closed: what was read is kept, and the
// read says where it stopped.
void TXLSReader::WarnIfShort() {
    const int sheets = FWorkbook.Sheets().Count();
    if (FBOFEOFCounter <= 0 && FGlobalSubstreamRead && FCurrentSheetIndex >= sheets) return;
    QString where;
    if (!FGlobalSubstreamRead)
        where = QStringLiteral("before the end of the workbook's globals");
    else if (FCurrentSheetIndex < sheets)
        where = QStringLiteral("in sheet %1 of %2 (\"%3\")")
                    .arg(FCurrentSheetIndex + 1)
                    .arg(sheets)
                    .arg(FWorkbook.Sheets().GetSheet(FCurrentSheetIndex)->Name());
    else
        where = QStringLiteral("inside a substream after the last sheet");
    FXLSFile.AddWarning(QStringLiteral("the record stream ends ") + where +
                        QStringLiteral("; the cells after that point are not read"));
}

// The fetch step: a record a look-ahead left to the loop is handed out once more (a second
// time would mean no handler takes it); otherwise the next record is read. Once the records have
// ended they stay ended, so a handler that looked ahead past the last record is not handed its own
// record again.
bool TXLSReader::Fetch() {
    if (FRecordsEnded) return false;
    if (!FBIFFRecordProcessed) {
        ++FBIFFRecordFetchCount;
        if (FBIFFRecordFetchCount == 1) return true;
        throw EXLSReadError(EXLSREAD_RECORDNOTPROCESSED);
    }
    const bool read = FWorkbookStream->ReadBIFFRecord();
    FBIFFRecordProcessed = false;
    FBIFFRecordFetchCount = 0;
    if (OnProgress) {
        const int32_t size = FWorkbookStream->Size();
        OnProgress(size == 0 ? 1.0 : double(FWorkbookStream->Position()) / size);
    }
    if (!read) FRecordsEnded = true;
    return read;
}

bool TXLSReader::ContinuationFetch(bool acceptDrawingGroup) {
    FBIFFRecordProcessed = true;
    if (!Fetch()) return false;
    const int32_t id = FBIFFRecord->RecNum;
    return id == rec::kContinue || (acceptDrawingGroup && id == rec::kMsoDrawingGroup);
}

bool TXLSReader::NextContinue(TByteCursor& data) {
    if (!ContinuationFetch()) return false;
    data = Data();
    return true;
}

TByteCursor TXLSReader::Data() const { return TByteCursor(FBIFFRecord->Data().Bytes()); }

// Hands the record to its handler; the record is used up then, unless the handler left the
// record it looked ahead to (LeaveRecordToLoop).
void TXLSReader::Dispatch() {
    const int32_t id = FBIFFRecord->RecNum;
    THandler handler = (id >= 0 && id < 0x1000) ? TReaderDispatch::Index()[size_t(id)] : nullptr;
    // Inside a chart, macro or module substream only the substream's nesting counts.
    if (FForeignSubstreamDepth > 0 && id != rec::kBOF && id != rec::kEOF) handler = nullptr;
    FRecordLeftToLoop = false;
    if (handler) {
        try {
            if (!RunOptionalPart(handler)) (this->*handler)();
        } catch (const ECursorShort&) {
            FRecordLeftToLoop = false;  // a record too short for its fixed fields is passed over
        }
    }
    if (!FRecordLeftToLoop) FBIFFRecordProcessed = true;
}

// Runs the handlers of parts the book's cells do not depend on (names and external
// references, drawings, hyperlinks, validations): a fault in one drops that part and the read
// goes on. False for every other handler, which the caller runs.
bool TXLSReader::RunOptionalPart(THandler handler) {
    bool* dropped = nullptr;
    if (handler == &TXLSReader::HandleExternSheet || handler == &TXLSReader::HandleName ||
        handler == &TXLSReader::HandleExternName || handler == &TXLSReader::HandleSupBook)
        dropped = &FLinkTableDropped;
    else if (handler == &TXLSReader::HandleMsoDrawingGroup ||
             handler == &TXLSReader::HandleMsoDrawing || handler == &TXLSReader::HandleObj ||
             handler == &TXLSReader::HandleTxo || handler == &TXLSReader::HandleNote)
        dropped = &FDrawingsDropped;
    else if (handler != &TXLSReader::HandleHLink && handler != &TXLSReader::HandleDV)
        return false;
    if (dropped && *dropped && handler != &TXLSReader::HandleMsoDrawingGroup) return true;
    try {
        (this->*handler)();
    } catch (const ECursorShort&) {
        throw;
    } catch (const std::exception&) {
        if (dropped) *dropped = true;
        // The record at hand belongs to the part (a look-ahead only ever fetched continuations).
        FRecordLeftToLoop = false;
    }
    return true;
}

TSheet& TXLSReader::CurrentSheet() {
    if (FCurrentSheetOf != FCurrentSheetIndex || !FCurrentSheet) {
        FCurrentSheet = FWorkbook.Sheets().GetSheet(FCurrentSheetIndex);
        FCurrentSheetOf = FCurrentSheetIndex;
    }
    return *FCurrentSheet;
}

void TXLSReader::FinalPasses() {
    if (!FLinkTableDropped) NamePass();
    if (!FFormulas.empty()) FormulaPass();
    FWorkbook.XFTable().UpdateDefaultIndex();
    FLinkTable.ClearLocalDocument();
    if (FOptions.ReadDrawings && !FDrawingsDropped) {
        try {
            DrawingPass();
        } catch (const std::exception&) {
            // Drawings the cells do not need: what could not be placed is left out.
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Substreams and workbook globals

void TXLSReader::HandleBOF() {
    ++FBOFEOFCounter;
    TByteCursor c = Data();
    // The globals' BOF tells the version: Excel 5.0/95 writes its texts as 8-bit strings in
    // the code page its CODEPAGE record names (windows-1252 without one).
    if (FBOFEOFCounter == 1 && !FGlobalSubstreamRead && c.Remaining() >= 2) {
        TByteCursor v = c;
        FBiff5 = v.U16() == kBiff5Version;
        if (FBiff5) {
            FCodePage = 1252;
            FXLSFile.SetCodePage(FCodePage);
        }
    }
    if (FForeignSubstreamDepth == 0 && c.Remaining() >= 4) {
        c.Skip(2);  // version
        const uint16_t type = c.U16();
        if (type != kBofGlobals && type != kBofWorksheet) FForeignSubstreamDepth = FBOFEOFCounter;
    }
}

void TXLSReader::HandleEOF() {
    if (FBOFEOFCounter == FForeignSubstreamDepth) FForeignSubstreamDepth = 0;
    --FBOFEOFCounter;
    if (FBOFEOFCounter == 0) {
        if (!FGlobalSubstreamRead)
            FGlobalSubstreamRead = true;
        else
            ++FCurrentSheetIndex;
    }
}

void TXLSReader::HandleBoundSheet() {
    TByteCursor c = Data();
    c.Skip(4);  // stream offset: sheets are taken in the order of their substreams
    const uint8_t visibility = c.U8();
    c.Skip(1);  // sheet type: every kind of sheet gets its place
    const QString name = FBiff5 ? ReadByteString(c, 1, FCodePage) : ReadShortXLString(c, FCodePage);
    TSheet* sheet = FWorkbook.Sheets().Add(name);
    FLinkTable.AddLocalSheetName(name);
    if (visibility & 0x01) sheet->SetVisible(false);
}

void TXLSReader::HandleSST() {
    // Reads on through the CONTINUE records and leaves the first other record to the loop.
    std::vector<TSSTEntry> table;
    ReadSST(Data(), *this, table);
    LeaveRecordToLoop();
    // The texts move into the workbook, where cells refer to them by position. A further SST
    // (not written by real applications) continues the numbering of the first.
    std::vector<CellValue>& shared = FWorkbook.CommonData().SharedValues;
    if (FSSTCount == 0) FSSTBase = uint32_t(shared.size());
    const std::size_t first = FSSTCount;
    if (table.size() > TXLSLimits::kMaxSharedStrings - FSSTCount)
        throw EXLSReadError(EXLSREAD_TOOMANYSHAREDSTRINGS);
    FSSTCount += uint32_t(table.size());
    shared.reserve(shared.size() + table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        TSSTEntry& e = table[i];
        if (!e.Runs.empty() && e.RichFormat.isEmpty())
            e.RichFormat = RichFormatText(
                e.Runs, e.Length(), [this](int f) { return FontDescription(f); }, false, false);
        if (!e.RichFormat.isEmpty()) {
            if (FSSTRich.size() < FSSTCount) FSSTRich.resize(FSSTCount);
            FSSTRich[first + i] = std::move(e.RichFormat);
        }
        shared.push_back(e.Wide ? CellValue::WideString(std::move(e.WideText))
                                : CellValue::AnsiString(std::move(e.AnsiText)));
    }
}

QByteArray TXLSReader::FontDescription(int font) {
    TVirtualFontTable& fonts = FWorkbook.FontTable();
    if (font < 0 || font >= fonts.Count()) return QByteArray::number(font);
    const TFontData f = fonts.Font(font);
    QByteArray d = f.NameText().toUtf8() + ',' + QByteArray::number(f.Height) + ',' +
                   QByteArray::number(f.ColorIndex) + ',';
    if (f.Bold) d += 'B';
    if (f.Italic) d += 'I';
    if (f.Underline) d += 'U';
    if (f.StrikeOut) d += 'S';
    return d;
}

void TXLSReader::HandleFont() {
    TVirtualFontTable& fonts = FWorkbook.FontTable();
    if (!FFontRecordsExist) {
        fonts.Clear();
        FFontRecordsExist = true;
    }
    const QByteArray& d = FBIFFRecord->Data().Bytes();
    fonts.ClearBuffer();
    DecodeFontRecord(reinterpret_cast<const uint8_t*>(d.constData()), size_t(d.size()), FCodePage,
                     fonts.Buffer(), FBiff5);
    fonts.SaveChangedBufferWithDuplicates();
}

void TXLSReader::HandleXF() {
    TVirtualXFTable& xfs = FWorkbook.XFTable();
    if (!FXFRecordsExist) {
        xfs.Clear();
        FXFRecordsExist = true;
    }
    const QByteArray& d = FBIFFRecord->Data().Bytes();
    TXFData& xf = xfs.ClearBuffer();
    const auto* bytes = reinterpret_cast<const uint8_t*>(d.constData());
    if (FBiff5)
        DecodeXFRecordBiff5(bytes, size_t(d.size()), xf);
    else
        DecodeXFRecord(bytes, size_t(d.size()), xf);
    if (xf.FontIndex > 3) --xf.FontIndex;  // the file's font numbering skips 4
    TFormatStrings& formats = FWorkbook.FormatStrings();
    int position = formats.GetIndexByIfmt(xf.FormatIndex);
    // An East-Asian built-in date the workbook does not define gets its entry, without a text:
    // it shows as the regional settings show dates.
    if (position < 0 && IsEastAsianDateFormatId(xf.FormatIndex))
        position = formats.AddFormatAndIfmt(QString(), xf.FormatIndex);
    xf.FormatIndex = uint16_t(position < 0 ? 0 : position);
    xfs.SaveChangedBufferWithDuplicates();
    FBaseValueTypes.clear();
}

void TXLSReader::HandleFormat() {
    TByteCursor c = Data();
    const uint16_t ifmt = c.U16();
    const QString text = FBiff5 ? ReadByteString(c, 1, FCodePage) : ReadXLString(c, FCodePage);
    FWorkbook.FormatStrings().AddFormatAndIfmt(text, ifmt);
    FBaseValueTypes.clear();
}

void TXLSReader::HandlePalette() {
    TByteCursor c = Data();
    const uint16_t count = c.U16();
    for (int i = 0; i < count && c.Remaining() >= 4; ++i) {
        const uint8_t r = c.U8(), g = c.U8(), b = c.U8();
        c.Skip(1);
        if (i < 58)
            FWorkbook.Palette().SetColor(TXLColorIndex(i + 1), uint32_t(r) << 16 | g << 8 | b);
    }
}

void TXLSReader::HandlePassword() {
    TByteCursor c = Data();
    const uint16_t hash = c.U16();
    if (!FGlobalSubstreamRead)
        FWorkbook.SetProtectPasswordHash(hash);
    else
        CurrentSheet().SetProtectPasswordHash(hash);
}

// DATEMODE: 1 when the workbook counts its dates in the 1904 system.
void TXLSReader::HandleDateMode() {
    TByteCursor c = Data();
    FWorkbook.SetDate1904(c.U16() == 1);
}

// CODEPAGE: 1200 (UTF-16) is what Excel writes; a writer that stores ANSI texts names their
// code page here.
void TXLSReader::HandleCodePage() {
    TByteCursor c = Data();
    uint16_t codePage = c.U16();
    // Excel 5.0/95 names the Macintosh and Windows Latin code pages by numbers of its own.
    if (FBiff5 && codePage == 32768) codePage = 10000;
    if (FBiff5 && codePage == 32769) codePage = 1252;
    if (codePage != 1200 && codePage != 65001 && CanDecodeCodePage(codePage)) {
        FCodePage = codePage;
        FXLSFile.SetCodePage(FCodePage);
    }
}

// The link table reads the BIFF8 forms of these records; an Excel 5.0/95 workbook's names and
// external references are not read (the cells do not depend on them).
void TXLSReader::HandleExternSheet() {
    if (!FBiff5) FLinkTable.AddExternSheet(Data());
}

void TXLSReader::HandleName() {
    if (!FBiff5) FLinkTable.AddName(Data(), FCodePage);
}

void TXLSReader::HandleExternName() {
    if (!FBiff5) FLinkTable.AddExternName(Data(), FCodePage);
}

void TXLSReader::HandleSupBook() {
    if (!FBiff5) FLinkTable.AddSupBook(Data(), FCodePage);
}

void TXLSReader::HandleMsoDrawingGroup() {
    QByteArray block = FBIFFRecord->Data().Bytes();
    while (ContinuationFetch(true)) block += FBIFFRecord->Data().Bytes();
    LeaveRecordToLoop();  // the first record after the group
    if (!FOptions.ReadDrawings || FDrawingsDropped) return;
    try {
        FMSOData.AddGroupData(block);
    } catch (const std::exception&) {
        FDrawingsDropped = true;
    }
}

void TXLSReader::HandleFilePass() {
    // Excel 5.0/95 protects with XOR obfuscation only.
    if (FBiff5) throw EXLSReadError(EXLSREAD_ENCRYPTIONNOTSUPPORTED);
    const TFilePass fp = ParseFilePass(Data());
    switch (fp.Kind) {
        case TFilePass::fpOtherType:
            throw EXLSReadError(EXLSREAD_ENCRYPTIONNOTSUPPORTED);
        case TFilePass::fpStrongEncryption:
            throw EXLSReadError(EXLSREAD_STRONGENCRYPTION);
        case TFilePass::fpShort:  // a header too short to hold the verifier verifies nothing
            throw EXLSReadError(EXLSREAD_BADPASSWORD);
        case TFilePass::fpRC4:
            break;
    }
    TMD5Digest digest{};
    if (!BIFF8VerifyPassword(FPassword, fp.Salt, fp.Verifier, fp.VerifierHash, &digest) &&
        !BIFF8VerifyPassword(QString::fromUtf16(kBIFF8DefaultPassword), fp.Salt, fp.Verifier,
                             fp.VerifierHash, &digest))
        throw EXLSReadError(EXLSREAD_BADPASSWORD);
    FWorkbookStream->SetBIFF8Encryption(digest);
}

// ---------------------------------------------------------------------------------------------
// Cells

TBaseValueType TXLSReader::BaseValueType(int xf) {
    if (xf >= 0 && std::size_t(xf) < FBaseValueTypes.size() &&
        FBaseValueTypes[std::size_t(xf)] != kUnknownType)
        return TBaseValueType(FBaseValueTypes[std::size_t(xf)]);
    TBaseValueType t = TBaseValueType::None;
    const int format = FWorkbook.XFTable().FormatIndexOf(xf);
    const TFormatStrings& formats = FWorkbook.FormatStrings();
    if (format >= 0 && format < formats.FormatsCount()) {
        const TNumberFormat& nf = formats.FormatAt(format);
        t = BaseValueTypeByIfmt(nf.ifmt);
        // A format the table has no type for, or an East-Asian built-in the workbook defines
        // itself, goes by its text.
        if ((t == TBaseValueType::None || IsEastAsianDateFormatId(nf.ifmt)) &&
            !nf.FormatString.isEmpty())
            t = BaseValueTypeByText(nf.FormatString);
    }
    if (xf >= 0 && xf < FWorkbook.XFTable().Count()) {
        if (std::size_t(xf) >= FBaseValueTypes.size())
            FBaseValueTypes.resize(std::size_t(FWorkbook.XFTable().Count()), kUnknownType);
        FBaseValueTypes[std::size_t(xf)] = uint8_t(t);
    }
    return t;
}

// A number cell: with a valid XF the cell takes it, and a date format turns the number into a
// date by the workbook's date system.
void TXLSReader::SetNumber(int row, int col, int xf, double value) {
    TCell* cell = Cell(row, col);
    if (xf >= FWorkbook.XFTable().Count()) {
        cell->SetValue(CellValue::Double(value));
        return;
    }
    cell->SetXFTableIndex(xf);
    if (BaseValueType(xf) == TBaseValueType::Date && IsDateSerial(value, FWorkbook.Date1904()))
        cell->SetValue(CellValue::Date(DateSerialToDateTime(value, FWorkbook.Date1904())));
    else
        cell->SetValue(CellValue::Double(value));
}

// Gives a cell its XF; a number already in the cell becomes a date under a date format.
void TXLSReader::ApplyFormat(TCell* cell, int xf) {
    if (xf >= FWorkbook.XFTable().Count()) return;
    cell->SetXFTableIndex(xf);
    const TBaseValueType t = BaseValueType(xf);
    if (t == TBaseValueType::Date) {
        const CellValue v = cell->Value();
        if (v.IsNumeric() && IsDateSerial(v.AsDouble(), FWorkbook.Date1904()))
            cell->SetValue(
                CellValue::Date(DateSerialToDateTime(v.AsDouble(), FWorkbook.Date1904())));
    }
}

void TXLSReader::SetText(int row, int col, int xf, const TCellText& text) {
    TCell* cell = Cell(row, col);
    cell->SetValue(text.Wide ? CellValue::WideString(text.WideText)
                             : CellValue::AnsiString(text.AnsiText));
    ApplyFormat(cell, xf);
}

void TXLSReader::MakeBlank(int row, int col, int xf) {
    TVirtualXFTable& xfs = FWorkbook.XFTable();
    if (xf >= xfs.Count() || IsPlainXF(xfs.XF(xf))) return;
    ApplyFormat(Cell(row, col), xf);
}

void TXLSReader::HandleNumber() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    SetNumber(h.Row, h.Col, h.XF, c.F64());
}

void TXLSReader::HandleRK() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    SetNumber(h.Row, h.Col, h.XF, DecodeRK(c.U32()));
}

void TXLSReader::HandleMulRK() {
    TByteCursor c = Data();
    const uint16_t row = c.U16();
    int col = c.U16();
    while (c.Remaining() > 6) {
        const uint16_t xf = c.U16();
        SetNumber(row, col++, xf, DecodeRK(c.U32()));
    }
}

void TXLSReader::HandleLabel() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    const uint16_t cch = c.U16();
    if (cch == 0) {
        TCell* cell = Cell(h.Row, h.Col);
        cell->SetValue(CellValue::UString(QString()));
        ApplyFormat(cell, h.XF);
    } else {
        TCellText text;
        if (FBiff5)
            ReadCellBytes(c, cch, text);
        else
            ReadCellChars(c, cch, text);
        SetText(h.Row, h.Col, h.XF, text);
    }
}

void TXLSReader::HandleLabelSST() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    const uint32_t index = c.U32();
    if (index >= FSSTCount) ListIndexError(index);
    TCell* cell = Cell(h.Row, h.Col);
    cell->SetSharedValue(FSSTBase + index);
    ApplyFormat(cell, h.XF);
    if (index < FSSTRich.size() && !FSSTRich[index].isEmpty()) cell->SetRichFormat(FSSTRich[index]);
}

void TXLSReader::HandleBlank() {
    if (FOptions.ReadEmptyCells) {
        TByteCursor c = Data();
        const TCellHeader h = ReadCellHeader(c);
        MakeBlank(h.Row, h.Col, h.XF);
    }
}

void TXLSReader::HandleMulBlank() {
    if (FOptions.ReadEmptyCells) {
        TByteCursor c = Data();
        const uint16_t row = c.U16();
        int col = c.U16();
        while (c.Remaining() > 2) MakeBlank(row, col++, c.U16());
    }
}

void TXLSReader::HandleBoolErr() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    const uint16_t value = c.U16();
    if (value == 0 || value == 1) {
        TCell* cell = Cell(h.Row, h.Col);
        cell->SetValue(CellValue::Boolean(value == 1));
        ApplyFormat(cell, h.XF);
    }
}

void TXLSReader::HandleFormula() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    const uint8_t* result = c.Take(8);
    const uint16_t options = c.U16();
    c.Skip(4);
    const uint16_t cce = c.U16();
    const QByteArray tokens = c.Bytes(std::min<size_t>(cce, c.Remaining()));

    TCell* cell = Cell(h.Row, h.Col);
    if (result[6] == 0xFF && result[7] == 0xFF) {
        switch (result[0]) {
            case 0:  // a string: the STRING record that follows carries it
                FRow = h.Row;
                FColumn = h.Col;
                FXFIndex = h.XF;
                break;
            case 1:
                cell->SetValue(CellValue::Boolean(result[2] == 1));
                break;
            default:  // an error or an empty string: no value
                break;
        }
    } else {
        double v;
        std::memcpy(&v, result, sizeof v);
        cell->SetValue(CellValue::Double(v));
    }
    ApplyFormat(cell, h.XF);
    // Formula text is made from BIFF8 tokens only; an Excel 5.0/95 formula keeps its result.
    if (FOptions.ReadFormulas && !FBiff5) {
        QByteArray entry;
        entry.reserve(2 + tokens.size());
        entry.append(char(options & 0xFF));
        entry.append(char(options >> 8));
        entry.append(tokens);
        FFormulas.push_back(entry);
        cell->SetFormula(QByteArray::number(qulonglong(FFormulas.size() - 1)));
    }
}

void TXLSReader::HandleString() {
    if (FRow < 0 || FColumn < 0 || FXFIndex < 0) return;
    TByteCursor c = Data();
    const uint16_t cch = c.U16();
    if (FBiff5) {
        TCellText text;
        ReadCellBytes(c, std::min<size_t>(cch, c.Remaining()), text);
        TCell* cell = Cell(FRow, FColumn);
        cell->SetValue(CellValue::AnsiString(text.AnsiText));
        ApplyFormat(cell, FXFIndex);
        FRow = FColumn = FXFIndex = -1;
        return;
    }
    TContinuedReader reader(c, *this);
    const bool wide = !c.AtEnd() && (c.U8() & 0x01);
    reader.Current() = c;
    TCellText text;
    const bool complete = reader.ReadChars(cch, wide, text.Wide, text.WideText, text.AnsiText);
    TCell* cell = Cell(FRow, FColumn);
    cell->SetValue(text.Wide ? CellValue::WideString(text.WideText)
                             : CellValue::AnsiString(text.AnsiText));
    ApplyFormat(cell, FXFIndex);
    FRow = FColumn = FXFIndex = -1;
    // A string cut short by a record other than CONTINUE leaves that record to the loop.
    if (!complete) LeaveRecordToLoop();
}

void TXLSReader::HandleShrFmla() {
    if (FOptions.ReadFormulas && !FBiff5) PtgParser().AddSharedFormula(FCurrentSheetIndex, Data());
}

TPtgParser& TXLSReader::PtgParser() {
    if (!FPtgParser)
        FPtgParser = std::make_unique<TPtgParser>(FLinkTable, QChar(FXLSFile.ListSeparator()));
    return *FPtgParser;
}

// ---------------------------------------------------------------------------------------------
// Sheet layout and settings

// Each rectangle becomes a merged range of the sheet, kept as a range: the cells it covers are
// found by lookup, none is made for it.
void TXLSReader::HandleMergedCells() {
    TByteCursor c = Data();
    c.Skip(2);  // count: rectangles are read while the data lasts
    TSheet& sheet = CurrentSheet();
    while (c.Remaining() >= 8) {
        const uint16_t rowFrom = c.U16();
        const uint16_t rowTo = c.U16();
        const uint8_t colFrom = uint8_t(c.U16() & 0xFF);
        const uint8_t colTo = uint8_t(c.U16() & 0xFF);
        if (++FMergedRanges > TXLSLimits::kMaxMergedRanges)
            throw EXLSReadError(EXLSREAD_TOOMANYMERGEDRANGES);
        TRange* range = sheet.Ranges().Add();
        range->AddRect(rowFrom, rowTo, colFrom, colTo);
        range->MarkMerged();
    }
}

void TXLSReader::HandleRow() {
    if (FOptions.ReadRowFormats) {
        TByteCursor c = Data();
        const uint16_t index = c.U16();
        c.Skip(4);  // first and last column
        const uint16_t height = c.U16();
        c.Skip(4);
        const uint16_t flags = c.U16();
        const uint16_t xfField = c.U16();
        TSheet& sheet = CurrentSheet();
        TRow* row = sheet.Rows().GetRow(index);
        row->SetHeight(height / 20.0);
        if (flags & 0x20) row->SetHidden(true);
        for (int level = flags & 0x07; level > 0; --level) sheet.GroupRows(index, index);
        row = sheet.Rows().GetRow(index);
        if (!(flags & 0x40)) row->AutoFit();
        if ((flags & 0x80) && xfField < FWorkbook.XFTable().Count()) row->SetXFTableIndex(xfField);
    }
}

void TXLSReader::HandleColInfo() {
    if (FOptions.ReadColumnFormats) {
        TByteCursor c = Data();
        const int first = c.U16();
        const int last = std::min<int>(c.U16(), 255);
        const uint16_t width = c.U16();
        const uint16_t xf = c.U16();
        const uint16_t flags = c.U16();
        TSheet& sheet = CurrentSheet();
        for (int i = first; i <= last; ++i) {
            TColumn* col = sheet.Columns().GetColumn(i);
            col->SetWidth(width / 256.0);
            if (flags & 0x01) col->SetHidden(true);
            col->SetXFTableIndex(xf);
        }
        for (int level = (flags >> 8) & 0x07; level > 0; --level) sheet.GroupColumns(first, last);
    }
}

namespace {

// The sections of a header or footer text: "&L", "&C" and "&R" each start one, up to the next
// of the other two codes.
void SplitHeaderFooter(const QString& text, QString& left, QString& centre, QString& right) {
    struct {
        char Code;
        QString* Target;
    } sections[] = {{'L', &left}, {'C', &centre}, {'R', &right}};
    for (auto& s : sections) {
        const QString code = QStringLiteral("&") + QLatin1Char(s.Code);
        const qsizetype at = text.indexOf(code);
        if (at < 0) continue;
        const qsizetype from = at + 2;
        qsizetype to = text.size();
        for (auto& o : sections) {
            if (o.Code == s.Code) continue;
            const qsizetype next = text.indexOf(QStringLiteral("&") + QLatin1Char(o.Code), from);
            if (next >= 0 && next < to) to = next;
        }
        *s.Target = text.mid(from, to - from);
    }
}

}  // namespace

void TXLSReader::HandleHeaderFooter() {
    TByteCursor c = Data();
    if (!c.AtEnd()) {
        const QString text = FBiff5 ? ReadByteString(c, 1, FCodePage) : ReadXLString(c, FCodePage);
        TPageSetup& ps = CurrentSheet().PageSetup();
        if (FBIFFRecord->RecNum == rec::kHeader)
            SplitHeaderFooter(text, ps.HeaderTextLeft, ps.HeaderText, ps.HeaderTextRight);
        else
            SplitHeaderFooter(text, ps.FooterTextLeft, ps.FooterText, ps.FooterTextRight);
    }
}

void TXLSReader::HandleMargin() {
    TByteCursor c = Data();
    const double inches = c.F64();
    TPageSetup& ps = CurrentSheet().PageSetup();
    switch (FBIFFRecord->RecNum) {
        case rec::kLeftMargin:
            ps.LeftMargin = inches;
            break;
        case rec::kRightMargin:
            ps.RightMargin = inches;
            break;
        case rec::kTopMargin:
            ps.TopMargin = inches;
            break;
        default:
            ps.BottomMargin = inches;
            break;
    }
}

void TXLSReader::HandlePrintFlag() {
    TByteCursor c = Data();
    const bool on = c.U16() == 1;
    TPageSetup& ps = CurrentSheet().PageSetup();
    switch (FBIFFRecord->RecNum) {
        case rec::kPrintHeaders:
            ps.PrintRowColLabels = on;
            break;
        case rec::kPrintGridLines:
            ps.PrintGrid = on;
            break;
        case rec::kHCenter:
            ps.CenterHorizontally = on;
            break;
        default:
            ps.CenterVertically = on;
            break;
    }
}

void TXLSReader::HandleSetup() {
    TByteCursor c = Data();
    TPageSetup& ps = CurrentSheet().PageSetup();
    ps.PaperSize = uint8_t(c.U16() & 0xFF);
    ps.Scale = c.U16();
    ps.StartPageNum = c.U16();
    ps.FitPagesWidth = c.U16();
    ps.FitPagesHeight = c.U16();
    const uint16_t flags = c.U16();
    ps.PrintPagesOrder = flags & 0x01;
    ps.Orientation = flags & 0x02;
    ps.BlackAndWhite = flags & 0x08;
    ps.Draft = flags & 0x10;
    if (!(flags & 0x80)) ps.StartPageNum = 65535;
    c.Skip(4);  // resolutions
    ps.HeaderMargin = c.F64();
    ps.FooterMargin = c.F64();
}

void TXLSReader::HandleWsBool() {
    TByteCursor c = Data();
    const uint16_t flags = c.U16();
    TPageSetup& ps = CurrentSheet().PageSetup();
    ps.RowGroupAtTop = !(flags & 0x40);
    ps.ColumnGroupAtLeft = !(flags & 0x80);
    ps.Zoom = !(flags & 0x100);
}

void TXLSReader::HandlePane() {
    TByteCursor c = Data();
    const uint16_t x = c.U16();
    const uint16_t y = c.U16();
    c.Skip(6);
    TSheetWindowOptions& w = CurrentSheet().WindowOptions();
    w.FreezePoint.Column = uint8_t(x & 0xFF);
    w.FreezePoint.Row = y;
}

void TXLSReader::HandleScl() {
    TByteCursor c = Data();
    const uint16_t num = c.U16();
    const uint16_t den = c.U16();
    if (den != 0) CurrentSheet().WindowOptions().ZoomPercent = uint8_t(num * 100 / den);
}

void TXLSReader::HandleWindow2() {
    TByteCursor c = Data();
    const uint16_t flags = c.U16();
    TSheet& sheet = CurrentSheet();
    TSheetWindowOptions& w = sheet.WindowOptions();
    w.DisplayGrids = flags & 0x0002;
    w.DisplayRowColHeaders = flags & 0x0004;
    w.DisplayZero = flags & 0x0010;
    w.DisplayRightToLeft = flags & 0x0040;
    w.PageBreakPreview = flags & 0x0800;
    sheet.SetSelected(flags & 0x0200);
}

void TXLSReader::HandleFeatHeadr() {
    if (FBiff5) return;
    TByteCursor c = Data();
    if (c.Remaining() > 20) {
        c.Skip(19);
        CurrentSheet().SetProtectMode(c.U16());
    }
}

// A hyperlink is kept on the cells of its range that hold a value; a blank cell stays blank
// (the model would show the target as its text). The cells are found by the cheaper of the
// two walks: the range's addresses or the sheet's cells.
void TXLSReader::HandleHLink() {
    if (FBiff5) return;
    const THyperlinkData h = DecodeHyperlink(Data(), FCodePage);
    if (h.Target.isEmpty() || h.RowLast < h.RowFirst || h.ColLast < h.ColFirst) return;
    TCells& cells = CurrentSheet().Cells();
    std::vector<TCell*> targets;
    const int64_t area =
        (int64_t(h.RowLast) - h.RowFirst + 1) * (int64_t(h.ColLast) - h.ColFirst + 1);
    // Hyperlinks the cells do not need; past a fixed amount of work they are left out.
    FHyperlinkBudget -= std::min<int64_t>(area, cells.Count());
    if (FHyperlinkBudget < 0) return;
    if (area <= cells.Count()) {
        for (int r = h.RowFirst; r <= h.RowLast; ++r)
            for (int col = h.ColFirst; col <= std::min<int>(h.ColLast, 255); ++col)
                if (TCell* cell = cells.FindCell(r, col)) targets.push_back(cell);
    } else {
        cells.ForEach([&](TCell* cell) {
            if (cell->Row() >= h.RowFirst && cell->Row() <= h.RowLast &&
                cell->Col() >= h.ColFirst && cell->Col() <= h.ColLast)
                targets.push_back(cell);
        });
    }
    for (TCell* cell : targets) {
        if (cell->ValueKind() == vkEmpty) continue;
        cell->SetHyperlink(h.Target);
        cell->SetHyperlinkType(h.Kind);
    }
}

void TXLSReader::HandleDV() {
    if (FBiff5) return;
    TDVData dv;
    try {
        dv = DecodeDataValidation(Data(), FCodePage);
    } catch (const ECursorShort&) {
        return;  // a validation cut short is passed over
    }
    TCellValidation& v = CurrentSheet().CellValidations().Add();
    v.ValidationType = dv.Type;
    v.ErrorStyle = dv.ErrorStyle;
    v.Operator = dv.Operator;
    v.IMEMode = dv.ImeMode;
    v.ExplicitList = dv.ExplicitList;
    v.AllowBlank = dv.AllowBlank;
    v.SuppressDropDown = dv.SuppressDropDown;
    v.ShowInputMessage = dv.ShowInputMessage;
    v.ShowErrorMessage = dv.ShowErrorMessage;
    v.PromptTitle = dv.PromptTitle;
    v.ErrorTitle = dv.ErrorTitle;
    v.PromptText = dv.Prompt;
    v.ErrorText = dv.Error;
    for (const TDVRect& r : dv.Ranges)
        v.Ranges.AddRect(r.RowFirst, r.RowLast, r.ColFirst & 0xFF, r.ColLast & 0xFF);
    const int row = dv.Ranges.empty() ? 0 : dv.Ranges.front().RowFirst;
    const int col = dv.Ranges.empty() ? 0 : dv.Ranges.front().ColFirst;
    auto formula = [&](const QByteArray& tokens, QString& out) {
        if (tokens.isEmpty()) return;
        QString text;
        if (PtgParser().GetFormula(FCurrentSheetIndex, row, col, 0, tokens, text) != 0) {
            if (FOptions.RaiseErrorOnReadUnknownFormula)
                throw EXLSError::Create(EXLS_UNKNOWNFORMULA);
            return;
        }
        if (dv.ExplicitList) text.replace(QChar(u'\0'), QChar(FXLSFile.ListSeparator()));
        out = text;
    };
    formula(dv.Formula1Tokens, v.Formula1);
    formula(dv.Formula2Tokens, v.Formula2);
}

// ---------------------------------------------------------------------------------------------
// Drawings

// Drawings, notes and text objects are read in their BIFF8 forms only.
void TXLSReader::HandleMsoDrawing() {
    if (FOptions.ReadDrawings && !FBiff5) FMSOData.AddDrawing(FCurrentSheetIndex, Data());
}

void TXLSReader::HandleObj() {
    if (!FOptions.ReadDrawings || FBiff5) return;
    FMSOData.AddObject(FCurrentSheetIndex, Data());
    // Drawing data that goes on in a CONTINUE is handed out again as MSODRAWING.
    if (ContinuationFetch()) FBIFFRecord->RecNum = rec::kMsoDrawing;
    LeaveRecordToLoop();
}

// The text object's record and up to two CONTINUE records (its text and its formatting runs);
// a further CONTINUE holds drawing data and is handed out again as MSODRAWING.
void TXLSReader::HandleTxo() {
    if (!FOptions.ReadDrawings || FBiff5) return;
    FMSOData.AddTextObject(FCurrentSheetIndex, 0, Data(), FCodePage);
    bool more = ContinuationFetch();
    for (int part = 1; part <= 2 && more; ++part) {
        FMSOData.AddTextObject(FCurrentSheetIndex, part, Data(), FCodePage);
        more = ContinuationFetch();
    }
    if (more) FBIFFRecord->RecNum = rec::kMsoDrawing;
    LeaveRecordToLoop();
}

void TXLSReader::HandleNote() {
    if (FOptions.ReadDrawings && !FBiff5) FMSOData.AddNote(FCurrentSheetIndex, Data(), FCodePage);
}

// ---------------------------------------------------------------------------------------------
// Final passes

void TXLSReader::NamePass() {
    TSheets& sheets = FWorkbook.Sheets();
    for (const TXLSDefinedName& n : FLinkTable.LocalNames()) {
        if (n.SheetIndex < 0 || n.SheetIndex >= sheets.Count()) continue;
        TSheet* sheet = sheets.GetSheet(n.SheetIndex);
        if (n.BuiltIn == binPrintArea) {
            for (const TXLSNameRect& r : n.Rects)
                sheet->PageSetup().PrintArea.AddRect(r.RowFrom, r.RowTo, r.ColFrom, r.ColTo);
        } else if (n.BuiltIn == binPrintTitles) {
            TPageSetup& ps = sheet->PageSetup();
            if (n.Rects.size() >= 1) {
                ps.PrintTitleRowFrom = n.Rects[0].RowFrom;
                ps.PrintTitleRowTo = n.Rects[0].RowTo;
            }
            if (n.Rects.size() >= 2) {
                ps.PrintTitleColumnFrom = n.Rects[1].ColFrom;
                ps.PrintTitleColumnTo = n.Rects[1].ColTo;
            }
        } else if (n.BuiltIn == binNone) {
            // A name the model refuses (one with a space) is left out; the cells do not need it.
            if (n.Name.contains(QLatin1Char(' '))) continue;
            TRange* range = sheet->Ranges().Add();
            for (const TXLSNameRect& r : n.Rects)
                range->AddRect(r.RowFrom, r.RowTo, r.ColFrom, r.ColTo);
            range->SetName(n.Name);
        }
    }
}

void TXLSReader::FormulaPass() {
    TPtgParser& parser = PtgParser();
    TSheets& sheets = FWorkbook.Sheets();
    for (int s = 0; s < sheets.Count(); ++s) {
        std::vector<TCell*> cells;
        sheets.GetSheet(s)->Cells().ForEach([&](TCell* cell) {
            if (!cell->Formula().isEmpty()) cells.push_back(cell);
        });
        for (TCell* cell : cells) {
            bool ok = false;
            const qulonglong entry = cell->Formula().toULongLong(&ok);
            QString text;
            int rc = 1;
            if (ok && entry < FFormulas.size()) {
                const QByteArray& data = FFormulas[size_t(entry)];
                if (data.size() >= 2) {
                    const uint16_t options = uint16_t(uint8_t(data[0]) | uint8_t(data[1]) << 8);
                    try {
                        rc = parser.GetFormula(s, cell->Row(), cell->Col(), options, data.mid(2),
                                               text);
                    } catch (const std::exception&) {
                        rc = 1;
                    }
                }
            }
            if (rc == 0) {
                cell->SetFormula(EncodeCp1251(text));
            } else {
                if (FOptions.RaiseErrorOnReadUnknownFormula)
                    throw EXLSError::Create(EXLS_UNKNOWNFORMULA);
                cell->SetFormula(QByteArray());
            }
        }
    }
}

void TXLSReader::DrawingPass() {
    FMSOData.DropUnconfirmed();
    TSheets& sheets = FWorkbook.Sheets();
    const std::vector<QByteArray>& pictures = FMSOData.Pictures();
    for (const TMSOShape& s : FMSOData.Shapes()) {
        if (s.Kind == TMSOShape::skOther) continue;
        if (s.Sheet < 0 || s.Sheet >= sheets.Count()) throw EXLSError::Create(EXLS_INVALIDDRAWING);
        TSheet* sheet = sheets.GetSheet(s.Sheet);
        auto colPx = [sheet](int c) {
            const TColumn* col = sheet->Columns().Find(c);
            return col ? col->VisibleWidthPx() : TColumn().VisibleWidthPx();
        };
        auto rowPx = [sheet](int r) {
            const TRow* row = sheet->Rows().Find(r);
            return row ? row->VisibleHeightPx() : TRow().VisibleHeightPx();
        };
        int width = 0, height = 0;
        AnchorSizePx(s.Anchor, colPx, rowPx, width, height);
        if (s.Kind == TMSOShape::skPicture) {
            if (s.PictureNumber < 1 || size_t(s.PictureNumber) > pictures.size())
                throw EXLSError::Create(EXLS_INVALIDDRAWING);
            sheet->Images().AddStretchFromStreamPx(
                s.Anchor.Col1, s.Anchor.Row1,
                AnchorColumnOffsetPx(s.Anchor.Dx1, colPx(s.Anchor.Col1)),
                AnchorRowOffsetPx(s.Anchor.Dy1, rowPx(s.Anchor.Row1)), std::max(width, 1),
                std::max(height, 1), pictures[size_t(s.PictureNumber - 1)]);
        } else {
            if (s.Row < 0 || s.Row > 65535 || s.Col < 0 || s.Col > 255)
                throw EXLSError::Create(EXLS_INVALIDDRAWING);
            TCellComment& comment = sheet->CellComments().CommentOf(s.Row, s.Col);
            comment.Text = s.Text;
            comment.Author = s.Author;
            comment.WidthPx = width;
            comment.HeightPx = height;
            comment.RichFormat = RichFormatText(
                s.Runs, int(s.Text.size()), [this](int f) { return FontDescription(f); }, true,
                true);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Diagnostics

uint8_t TXLSReader::GetFileVersion(const QString& AFileName) {
    try {
        TCFile cfile(cfCreateFromFile, AFileName);
        return dynamic_cast<TCFileStream*>(cfile.Root()->FindItem(kWorkbookStream)) ? 8 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

int TXLSReader::GetFileProtectionMethod(const QString& AFileName) {
    TCFile cfile(cfCreateFromFile, AFileName);
    auto* stream = dynamic_cast<TCFileStream*>(cfile.Root()->FindItem(kWorkbookStream));
    if (!stream)
        throw EXLSError::CreateFmt(EXLS_STREAMNOTFOUND, QString::fromLatin1(kWorkbookStream));
    TBIFFStream biff(*stream);
    biff.Reset();
    for (int i = 0; i < 5 && biff.ReadBIFFRecord(); ++i) {
        if (biff.BIFFRecord().RecNum != rec::kFilePass) continue;
        const TFilePass fp = ParseFilePass(TByteCursor(biff.BIFFRecord().Data().Bytes()));
        if (fp.Kind != TFilePass::fpRC4) return -1;
        return BIFF8VerifyPassword(QString::fromUtf16(kBIFF8DefaultPassword), fp.Salt, fp.Verifier,
                                   fp.VerifierHash)
                   ? 0
                   : 10;
    }
    return 0;
}

}  // namespace orv::xls
