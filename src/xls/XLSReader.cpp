#include "xls/XLSReader.h"

#include <QIODevice>
#include <array>

#include "common/CodePage.h"
#include "xls/XLSError.h"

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

// The BOF identifiers of Excel 2.x, 3.0 and 4.0 (BIFF2, BIFF3, BIFF4).
constexpr uint16_t kBofBiff2 = 0x0009;
constexpr uint16_t kBofBiff3 = 0x0209;
constexpr uint16_t kBofBiff4 = 0x0409;

// The workbook's record stream: "Workbook", else a "Book" stream that begins with the BOF of
// BIFF8 or of Excel 5.0/95. One that begins with the BOF of an older Excel is refused as such.
// Names compare without case.
TCFileStream* FindWorkbookStream(TCFile& cfile) {
    if (auto* stream = dynamic_cast<TCFileStream*>(cfile.Root()->FindItem(kWorkbookStream)))
        return stream;
    auto* book = dynamic_cast<TCFileStream*>(cfile.Root()->FindItem(kBookStream));
    if (!book) return nullptr;
    uint16_t id = 0, size = 0, version = 0;
    book->Seek(0, 0);
    const bool read = book->ReadWord(id) && book->ReadWord(size) && book->ReadWord(version);
    book->Seek(0, 0);
    if (read && (id == kBofBiff2 || id == kBofBiff3 || id == kBofBiff4))
        throw EXLSError::Create(EXLS_OLDEXCEL);
    const bool known =
        read && id == 0x0809 && (version == kBiff8Version || version == kBiff5Version);
    return known ? book : nullptr;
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

// What a fault in a record does to the read.
enum class TOnFault : uint8_t {
    Skip,  // the record is passed over and the read goes on
    Drop,  // the record's part is left out from here on; the rest of the book is read
    Fail,  // the read stops with the fault
};

// One handled record: its handler, the part of the workbook it feeds, and what a fault in it
// does. A record too short for its fixed fields (OnShort) is told apart from a record whose
// fields are there but wrong (OnFault: an index past its table, a count the file cannot hold).
struct TRecordEntry {
    uint16_t Id;
    TXLSReader::THandler Handler;
    TRecordPart Part;
    TOnFault OnShort;
    TOnFault OnFault;
};

// The handled records; every other identifier is consumed without effect (among them
// DIMENSIONS, WINDOW1, STYLE, EXTSST, ARRAY and any CONTINUE no handler asked for).
//
// The faults: a record too short to say which cell or setting it is about is passed over and
// the rest of its sheet is read; a whole record that contradicts the file (a LABELSST index past
// the shared strings) fails the read, since the book's cells may be wrong. Parts the cells do
// not depend on never fail the read: a fault in the link table or the drawings drops that part
// (their decoders report a short record as such a fault), and a bad hyperlink or validation is
// passed over alone. A FILEPASS too short to verify the password refuses the password.
static_assert(unsigned(TRecordPart::Count) <= 32, "a dropped part is one bit of FDroppedParts");

struct TRecordTable {
    static const TRecordEntry* Find(int32_t id);
};

#define ORV_RECORD(id, handler, part, onShort, onFault) \
    { rec::id, &TXLSReader::handler, TRecordPart::part, TOnFault::onShort, TOnFault::onFault }
const TRecordEntry* TRecordTable::Find(int32_t id) {
    // clang-format off
    static const TRecordEntry kRecords[] = {
        //         record            handler                part         short fault
        ORV_RECORD(kFormula,         HandleFormula,         Cells,       Skip, Fail),
        ORV_RECORD(kEOF,             HandleEOF,             Substream,   Skip, Fail),
        ORV_RECORD(kPassword,        HandlePassword,        Protection,  Skip, Fail),
        ORV_RECORD(kHeader,          HandleHeaderFooter,    PageSetup,   Skip, Fail),
        ORV_RECORD(kFooter,          HandleHeaderFooter,    PageSetup,   Skip, Fail),
        ORV_RECORD(kExternSheet,     HandleExternSheet,     Links,       Drop, Drop),
        ORV_RECORD(kName,            HandleName,            Links,       Drop, Drop),
        ORV_RECORD(kNote,            HandleNote,            Drawings,    Drop, Drop),
        ORV_RECORD(kDateMode,        HandleDateMode,        Workbook,    Skip, Fail),
        ORV_RECORD(kExternName,      HandleExternName,      Links,       Drop, Drop),
        ORV_RECORD(kLeftMargin,      HandleMargin,          PageSetup,   Skip, Fail),
        ORV_RECORD(kRightMargin,     HandleMargin,          PageSetup,   Skip, Fail),
        ORV_RECORD(kTopMargin,       HandleMargin,          PageSetup,   Skip, Fail),
        ORV_RECORD(kBottomMargin,    HandleMargin,          PageSetup,   Skip, Fail),
        ORV_RECORD(kPrintHeaders,    HandlePrintFlag,       PageSetup,   Skip, Fail),
        ORV_RECORD(kPrintGridLines,  HandlePrintFlag,       PageSetup,   Skip, Fail),
        ORV_RECORD(kFilePass,        HandleFilePass,        Encryption,  Fail, Fail),
        ORV_RECORD(kFont,            HandleFont,            Formats,     Skip, Fail),
        ORV_RECORD(kPane,            HandlePane,            Window,      Skip, Fail),
        ORV_RECORD(kCodePage,        HandleCodePage,        Workbook,    Skip, Fail),
        ORV_RECORD(kObj,             HandleObj,             Drawings,    Drop, Drop),
        ORV_RECORD(kColInfo,         HandleColInfo,         Layout,      Skip, Fail),
        ORV_RECORD(kWsBool,          HandleWsBool,          PageSetup,   Skip, Fail),
        ORV_RECORD(kHCenter,         HandlePrintFlag,       PageSetup,   Skip, Fail),
        ORV_RECORD(kVCenter,         HandlePrintFlag,       PageSetup,   Skip, Fail),
        ORV_RECORD(kBoundSheet,      HandleBoundSheet,      Workbook,    Skip, Fail),
        ORV_RECORD(kPalette,         HandlePalette,         Formats,     Skip, Fail),
        ORV_RECORD(kScl,             HandleScl,             Window,      Skip, Fail),
        ORV_RECORD(kSetup,           HandleSetup,           PageSetup,   Skip, Fail),
        ORV_RECORD(kMulRk,           HandleMulRK,           Cells,       Skip, Fail),
        ORV_RECORD(kMulBlank,        HandleMulBlank,        Cells,       Skip, Fail),
        ORV_RECORD(kRString,         HandleLabel,           Cells,       Skip, Fail),
        ORV_RECORD(kXF,              HandleXF,              Formats,     Skip, Fail),
        ORV_RECORD(kMergedCells,     HandleMergedCells,     Layout,      Skip, Fail),
        ORV_RECORD(kMsoDrawingGroup, HandleMsoDrawingGroup, Drawings,    Drop, Drop),
        ORV_RECORD(kMsoDrawing,      HandleMsoDrawing,      Drawings,    Drop, Drop),
        ORV_RECORD(kSst,             HandleSST,             Strings,     Skip, Fail),
        ORV_RECORD(kLabelSst,        HandleLabelSST,        Cells,       Skip, Fail),
        ORV_RECORD(kSupBook,         HandleSupBook,         Links,       Drop, Drop),
        ORV_RECORD(kTxo,             HandleTxo,             Drawings,    Drop, Drop),
        ORV_RECORD(kHLink,           HandleHLink,           Hyperlinks,  Skip, Skip),
        ORV_RECORD(kDV,              HandleDV,              Validations, Skip, Skip),
        ORV_RECORD(kBlank,           HandleBlank,           Cells,       Skip, Fail),
        ORV_RECORD(kNumber,          HandleNumber,          Cells,       Skip, Fail),
        ORV_RECORD(kLabel,           HandleLabel,           Cells,       Skip, Fail),
        ORV_RECORD(kBoolErr,         HandleBoolErr,         Cells,       Skip, Fail),
        ORV_RECORD(kString,          HandleString,          Cells,       Skip, Fail),
        ORV_RECORD(kRow,             HandleRow,             Layout,      Skip, Fail),
        ORV_RECORD(kWindow2,         HandleWindow2,         Window,      Skip, Fail),
        ORV_RECORD(kRK,              HandleRK,              Cells,       Skip, Fail),
        ORV_RECORD(kFormula4,        HandleFormula,         Cells,       Skip, Fail),
        ORV_RECORD(kFormat,          HandleFormat,          Formats,     Skip, Fail),
        ORV_RECORD(kShrFmla,         HandleShrFmla,         Formulas,    Skip, Fail),
        ORV_RECORD(kBOF,             HandleBOF,             Substream,   Skip, Fail),
        ORV_RECORD(kFeatHeadr,       HandleFeatHeadr,       Protection,  Skip, Fail),
    };
    // clang-format on
    // Indexed by record identifier, built once.
    static const auto index = [] {
        std::array<const TRecordEntry*, 0x1000> a{};
        for (const TRecordEntry& e : kRecords) a[e.Id] = &e;
        return a;
    }();
    return id >= 0 && id < 0x1000 ? index[size_t(id)] : nullptr;
}
#undef ORV_RECORD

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
    FCodePageSource = TCodePageSource::None;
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
// record it looked ahead to (LeaveRecordToLoop). A fault is settled by the record's entry.
void TXLSReader::Dispatch() {
    const TRecordEntry* entry = TRecordTable::Find(FBIFFRecord->RecNum);
    FRecordLeftToLoop = false;
    // Inside a chart, macro or module substream only the substream's nesting counts; a part
    // dropped after a fault reads no more records.
    if (entry && (FForeignSubstreamDepth == 0 || entry->Part == TRecordPart::Substream) &&
        !PartDropped(entry->Part)) {
        // A handler that faults after leaving the record it looked ahead to has said that
        // record is not its own: it stays for the loop. Any other record at hand is the part's.
        try {
            (this->*entry->Handler)();
        } catch (const ECursorShort&) {
            if (entry->OnShort == TOnFault::Fail) throw;
            if (entry->OnShort == TOnFault::Drop) DropPart(entry->Part);
        } catch (const std::exception&) {
            if (entry->OnFault == TOnFault::Fail) throw;
            if (entry->OnFault == TOnFault::Drop) DropPart(entry->Part);
        }
    }
    if (!FRecordLeftToLoop) FBIFFRecordProcessed = true;
}

TSheet& TXLSReader::CurrentSheet() {
    if (FCurrentSheetOf != FCurrentSheetIndex || !FCurrentSheet) {
        FCurrentSheet = FWorkbook.Sheets().GetSheet(FCurrentSheetIndex);
        FCurrentSheetOf = FCurrentSheetIndex;
    }
    return *FCurrentSheet;
}

void TXLSReader::FinalPasses() {
    if (!PartDropped(TRecordPart::Links)) NamePass();
    if (!FFormulas.empty()) FormulaPass();
    FWorkbook.XFTable().UpdateDefaultIndex();
    FLinkTable.ClearLocalDocument();
    if (FOptions.ReadDrawings && !PartDropped(TRecordPart::Drawings)) {
        try {
            DrawingPass();
        } catch (const std::exception&) {
            // Drawings the cells do not need: what could not be placed is left out.
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Substreams and encryption

void TXLSReader::HandleBOF() {
    ++FBOFEOFCounter;
    TByteCursor c = Data();
    // The globals' BOF tells the version: Excel 5.0/95 writes its texts as 8-bit strings in
    // the code page its CODEPAGE record names; without one, in that of the fonts' character
    // set (HandleFont), and where they do not say, in windows-1251, the code page of the
    // Excel our users have.
    if (FBOFEOFCounter == 1 && !FGlobalSubstreamRead && c.Remaining() >= 2) {
        TByteCursor v = c;
        FBiff5 = v.U16() == kBiff5Version;
        if (FBiff5) {
            FCodePage = 1251;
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
