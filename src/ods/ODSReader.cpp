#include "ods/ODSReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/ValueText.h"
#include "ods/ODSError.h"
#include "package/Duration.h"
#include "package/PartXml.h"

namespace orv::ods {

using package::ParseLargePart;
using package::TCellRange;
using package::TReadMeter;
using package::TSheetStore;
using package::TSheetStoreBuilder;
using package::TXmlReader;
using package::TXmlSaxHandler;
using package::TZipPackage;

namespace {

const char* const kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const char* const kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
const char* const kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
const char* const kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
const char* const kNumberNs = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0";
// LibreOffice's extension namespace: its value type tells an error from the number beside it.
const char* const kCalcExtNs =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

const char* const kMimeTypePart = "mimetype";
const char* const kManifestPart = "META-INF/manifest.xml";
const char* const kContentPart = "content.xml";
const char* const kStylesPart = "styles.xml";
const char* const kOpenDocumentType = "application/vnd.oasis.opendocument.";

// Beyond any count a sheet can use; repeat counts are cut to it so sums cannot overflow.
constexpr int64_t kMaxRepeat = int64_t(1) << 40;
// 1 January 10000 in days since 1899-12-30: no date shown from there on.
constexpr double kPastLastDay = 2958466;
// The longest text of one cell, in UTF-8 bytes (a cell of Excel holds 32,767 characters).
constexpr size_t kMaxCellText = size_t(16) << 20;

// Which of the namespaces the reader knows a namespace name is. The parsers keep each name in
// one place for the whole parse, so the answer for a place is remembered (a few places only).
class TNamespaces {
public:
    enum TId : uint8_t { nsOther, nsOffice, nsTable, nsText, nsCalcExt, nsStyle, nsNumber };
    TId Of(const char* uri) {
        for (int i = 0; i < FCount; ++i)
            if (FSeen[i].Uri == uri) return FSeen[i].Id;
        const TId id = std::strcmp(uri, kTableNs) == 0     ? nsTable
                       : std::strcmp(uri, kOfficeNs) == 0  ? nsOffice
                       : std::strcmp(uri, kTextNs) == 0    ? nsText
                       : std::strcmp(uri, kCalcExtNs) == 0 ? nsCalcExt
                       : std::strcmp(uri, kStyleNs) == 0   ? nsStyle
                       : std::strcmp(uri, kNumberNs) == 0  ? nsNumber
                                                           : nsOther;
        if (FCount < kPlaces) FSeen[FCount++] = {uri, id};
        return id;
    }

private:
    static constexpr int kPlaces = 16;
    struct TSeen {
        const char* Uri;
        TId Id;
    };
    TSeen FSeen[kPlaces];
    int FCount = 0;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && IsSpace(*p)) ++p;
    return p;
}
const char* SkipBlanksBack(const char* b, const char* end) {
    while (end > b && IsSpace(end[-1])) --end;
    return end;
}

bool ParseDouble(const char* b, const char* e, double& v) {
    b = SkipBlanks(b, e);
    e = SkipBlanksBack(b, e);
    if (b < e && *b == '+') ++b;
    const auto res = std::from_chars(b, e, v);
    return b != e && res.ec == std::errc() && res.ptr == e && std::isfinite(v);
}

// Reads exactly `digits` decimal digits at p (or at least that many when `more`).
bool ReadNumber(const char*& p, const char* end, int digits, bool more, int64_t& v) {
    v = 0;
    int n = 0;
    while (p < end && *p >= '0' && *p <= '9' && (more || n < digits)) {
        v = v * 10 + (*p++ - '0');
        if (++n > 9) return false;
    }
    return n >= digits && (more || n == digits);
}

bool Expect(const char*& p, const char* end, char c) {
    if (p == end || *p != c) return false;
    ++p;
    return true;
}

// Seconds with an optional fraction ("05", "05.25").
bool ReadSeconds(const char*& p, const char* end, int digits, double& seconds) {
    int64_t whole = 0;
    if (!ReadNumber(p, end, digits, digits == 0, whole)) return false;
    seconds = double(whole);
    if (p < end && *p == '.') {
        const char* f = ++p;
        double scale = 0.1;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, scale /= 10) seconds += (*p - '0') * scale;
        if (p == f) return false;
    }
    return true;
}

int DaysInMonth(int64_t y, int64_t m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// An office:date-value: "2021-03-14" or "2021-03-14T10:30:00[.fraction]", a time zone after it
// ignored; as days since 1899-12-30.
bool ParseDateValue(const char* b, const char* e, double& days) {
    b = SkipBlanks(b, e);
    e = SkipBlanksBack(b, e);
    const char* p = b;
    int64_t y = 0, m = 0, d = 0;
    if (!ReadNumber(p, e, 4, true, y) || !Expect(p, e, '-') || !ReadNumber(p, e, 2, false, m) ||
        !Expect(p, e, '-') || !ReadNumber(p, e, 2, false, d))
        return false;
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    days = EncodeDate(int(y), int(m), int(d));
    if (p < e && *p == 'T') {
        ++p;
        int64_t h = 0, mi = 0;
        double s = 0;
        if (!ReadNumber(p, e, 2, false, h) || !Expect(p, e, ':') ||
            !ReadNumber(p, e, 2, false, mi) || !Expect(p, e, ':') || !ReadSeconds(p, e, 2, s))
            return false;
        if (h > 24 || mi > 59 || s >= 61) return false;
        days += (double(h * 3600 + mi * 60) + s) / 86400.0;
    }
    if (p < e && *p == 'Z') ++p;
    if (p < e && (*p == '+' || *p == '-')) {
        ++p;
        int64_t zh = 0, zm = 0;
        if (!ReadNumber(p, e, 2, false, zh) || !Expect(p, e, ':') ||
            !ReadNumber(p, e, 2, false, zm))
            return false;
    }
    return p == e;
}

// Whether a table:formula is the bare TRUE() or FALSE(): "of:=TRUE()", with any namespace
// prefix or none, letters in any case.
bool IsBooleanFormula(const char* b, const char* e) {
    b = SkipBlanks(b, e);
    e = SkipBlanksBack(b, e);
    const char* p = b;
    while (p < e && std::isalnum(static_cast<unsigned char>(*p))) ++p;
    if (p < e && *p == ':')
        ++p;
    else
        p = b;  // no prefix
    if (p == e || *p++ != '=') return false;
    std::string body(p, e);
    for (char& c : body) c = char(std::toupper(static_cast<unsigned char>(c)));
    return body == "TRUE()" || body == "FALSE()";
}

// Thrown by the content handler when the tables asked for are read: the rest is not parsed.
struct TTablesRead {};

// What a cell style shows a number as, by its data style (its own or its parent's): LibreOffice
// reads a number cell whose style shows a date as a date, and one shown as TRUE/FALSE as a
// Boolean.
class TCellStyles {
public:
    enum TShows : uint8_t { shNumber, shDate, shBoolean };

    // A data style (number:date-style, number:time-style, number:boolean-style) or a cell style
    // (style:style of the family table-cell), from styles.xml or content.xml.
    void Element(TNamespaces& ns, const char* name, const char* uri,
                 const TXmlSaxHandler::TAttribute* attrs, int count) {
        const TNamespaces::TId id = ns.Of(uri);
        if (id == TNamespaces::nsNumber) {
            const TShows shows =
                std::strcmp(name, "date-style") == 0 || std::strcmp(name, "time-style") == 0
                    ? shDate
                : std::strcmp(name, "boolean-style") == 0 ? shBoolean
                                                          : shNumber;
            if (shows == shNumber) return;
            for (int i = 0; i < count; ++i)
                if (attrs[i].NameIs("name") && ns.Of(attrs[i].Uri) == TNamespaces::nsStyle)
                    FData[std::string(attrs[i].Value, size_t(attrs[i].Length))] = shows;
        } else if (id == TNamespaces::nsStyle && std::strcmp(name, "style") == 0) {
            std::string styleName, data, parent;
            bool cellStyle = false;
            for (int i = 0; i < count; ++i) {
                const TXmlSaxHandler::TAttribute& a = attrs[i];
                if (ns.Of(a.Uri) != TNamespaces::nsStyle) continue;
                const std::string value(a.Value, size_t(a.Length));
                if (a.NameIs("name"))
                    styleName = value;
                else if (a.NameIs("family"))
                    cellStyle = value == "table-cell";
                else if (a.NameIs("data-style-name"))
                    data = value;
                else if (a.NameIs("parent-style-name"))
                    parent = value;
            }
            if (cellStyle && !styleName.empty()) FCells[styleName] = {data, parent};
        }
    }

    // What the cell style of that name shows numbers as.
    TShows Of(const char* name, size_t length) {
        if (length == 0 || FCells.empty()) return shNumber;
        if (length == FLastName.size() && std::memcmp(name, FLastName.data(), length) == 0)
            return FLast;
        FLastName.assign(name, length);
        FLast = shNumber;
        std::string at = FLastName;
        for (int step = 0; step < 16; ++step) {  // a parent chain, not a loop
            const auto it = FCells.find(at);
            if (it == FCells.end()) break;
            if (!it->second.DataStyle.empty()) {
                const auto d = FData.find(it->second.DataStyle);
                if (d != FData.end()) FLast = d->second;
                break;
            }
            at = it->second.Parent;
        }
        return FLast;
    }

private:
    struct TCellStyle {
        std::string DataStyle, Parent;
    };
    std::unordered_map<std::string, TShows> FData;
    std::unordered_map<std::string, TCellStyle> FCells;
    std::string FLastName;
    TShows FLast = shNumber;
};

// The styles of styles.xml (the named styles cell styles inherit from).
class TStylesHandler : public TXmlSaxHandler {
public:
    explicit TStylesHandler(TCellStyles& styles) : FStyles(styles) {}
    void StartElement(const char* name, const TAttribute* attrs, int count) override {
        FStyles.Element(FNs, name, ElementUri(), attrs, count);
    }
    void EndElement(const char*) override {}
    void Characters(const char*, int) override {}

private:
    TCellStyles& FStyles;
    TNamespaces FNs;
};

// The cells and merged areas of the tables of content.xml (or of the first one), as the parser
// reports them. The caps hold for all tables together.
class TContentHandler : public TXmlSaxHandler {
public:
    TContentHandler(const TODSLimits& limits, bool firstOnly, TCellStyles& styles)
        : FLimits(limits), FFirstOnly(firstOnly), FStyles(styles) {}

    // The tables read, with their names, in the document's order.
    std::vector<std::pair<QString, TSheetStore>> Tables;

    void StartElement(const char* name, const TAttribute* attrs, int count) override {
        ++FDepth;
        const char* uri = ElementUri();
        if (FCellDepth >= 0) {
            InCell(name, uri, attrs, count);
        } else if (FRowDepth >= 0) {
            if ((std::strcmp(name, "table-cell") == 0 ||
                 std::strcmp(name, "covered-table-cell") == 0) &&
                FNs.Of(uri) == TNamespaces::nsTable)
                BeginCell(attrs, count, name[0] == 'c');
        } else if (FTableDepth >= 0) {
            if (std::strcmp(name, "table-row") == 0 && FNs.Of(uri) == TNamespaces::nsTable)
                BeginRow(attrs, count);
            else if (std::strcmp(name, "table-column") == 0 && FNs.Of(uri) == TNamespaces::nsTable)
                AddColumns(attrs, count);
        } else if (FSpreadsheetDepth >= 0) {
            if (std::strcmp(name, "table") == 0 && FNs.Of(uri) == TNamespaces::nsTable)
                BeginTable(attrs, count);
            else if (std::strcmp(name, "null-date") == 0 && FNs.Of(uri) == TNamespaces::nsTable)
                SetNullDate(attrs, count);
        } else if (std::strcmp(name, "spreadsheet") == 0 && FNs.Of(uri) == TNamespaces::nsOffice) {
            FSpreadsheetDepth = FDepth;
        } else {
            FStyles.Element(FNs, name, uri, attrs, count);  // the automatic styles
        }
    }

    void EndElement(const char*) override {
        const int depth = FDepth--;
        if (FCellDepth >= 0) {
            if (depth == FSkipDepth) {
                FSkipDepth = -1;
            } else if (depth == FParaDepth) {
                FParaDepth = -1;
            } else if (depth == FCellDepth) {
                FCellDepth = -1;
                EndCell();
            }
        } else if (depth == FRowDepth) {
            FRowDepth = -1;
            EndRow();
        } else if (depth == FTableDepth) {
            EndTable();
        } else if (depth == FSpreadsheetDepth) {
            FSpreadsheetDepth = -1;
        }
    }

    void Characters(const char* data, int length) override {
        if (FParaDepth < 0 || FSkipDepth >= 0 || !Collecting()) return;
        PutText(data, data + length);
    }

private:
    [[noreturn]] void Fail(TODSErrorCode code, const QString& detail) const {
        throw EODSError(code, QString::fromLatin1(kContentPart), detail);
    }

    // A repeat or span count: a whole number from 1 up, cut to kMaxRepeat.
    int64_t Count(const TAttribute& a) const {
        const char* b = SkipBlanks(a.Value, a.Value + a.Length);
        const char* e = SkipBlanksBack(b, a.Value + a.Length);
        uint64_t v = 0;
        const auto res = std::from_chars(b, e, v);
        if (b == e || res.ptr != e ||
            (res.ec != std::errc() && res.ec != std::errc::result_out_of_range) || v == 0)
            Fail(EODS_BAD_CONTENT,
                 QStringLiteral("a bad count in %1: \"%2\"")
                     .arg(QString::fromUtf8(a.Name), QString::fromUtf8(a.Value, a.Length)));
        return res.ec == std::errc() && v < uint64_t(kMaxRepeat) ? int64_t(v) : kMaxRepeat;
    }

    void BeginTable(const TAttribute* attrs, int count) {
        FTableDepth = FDepth;
        FTableName.clear();
        for (int i = 0; i < count; ++i)
            if (attrs[i].NameIs("name") && FNs.Of(attrs[i].Uri) == TNamespaces::nsTable)
                FTableName = QString::fromUtf8(attrs[i].Value, attrs[i].Length);
        FBuilder = std::make_unique<TSheetStoreBuilder>(false);
        FOut = FBuilder.get();
        FSharedTexts.clear();
        FRow = 0;
        FColumnStyles.clear();
        FColumns = 0;
    }

    // Columns and the cell style their cells without a style of their own take.
    void AddColumns(const TAttribute* attrs, int count) {
        int64_t repeat = 1;
        const TAttribute* style = nullptr;
        for (int i = 0; i < count; ++i) {
            if (FNs.Of(attrs[i].Uri) != TNamespaces::nsTable) continue;
            if (attrs[i].NameIs("number-columns-repeated"))
                repeat = Count(attrs[i]);
            else if (attrs[i].NameIs("default-cell-style-name"))
                style = &attrs[i];
        }
        if (style && style->Length > 0 && FColumns < TSheetStore::kMaxCols)
            FColumnStyles.push_back({FColumns, std::string(style->Value, size_t(style->Length))});
        else if (!FColumnStyles.empty() && !FColumnStyles.back().Name.empty())
            FColumnStyles.push_back({FColumns, std::string()});
        FColumns = std::min<int64_t>(FColumns + repeat, kMaxRepeat);
    }

    // The cell style of the column, from 0; empty when it has none.
    const std::string& ColumnStyle(int64_t col) const {
        static const std::string kNone;
        const auto it =
            std::upper_bound(FColumnStyles.begin(), FColumnStyles.end(), col,
                             [](int64_t c, const TColumnStyle& s) { return c < s.FirstCol; });
        return it == FColumnStyles.begin() ? kNone : std::prev(it)->Name;
    }

    // The day a number of days counts from (LibreOffice's default: 1899-12-30).
    void SetNullDate(const TAttribute* attrs, int count) {
        for (int i = 0; i < count; ++i)
            if (attrs[i].NameIs("date-value") && FNs.Of(attrs[i].Uri) == TNamespaces::nsTable) {
                double days = 0;
                if (ParseDateValue(attrs[i].Value, attrs[i].Value + attrs[i].Length, days))
                    FNullDate = days;
            }
    }

    void EndTable() {
        FTableDepth = -1;
        FCellsBefore += FOut->CellCount();
        FMergedBefore += FOut->MergedCount();
        Tables.emplace_back(FTableName, FBuilder->Finish());
        FBuilder.reset();
        FOut = nullptr;
        if (FFirstOnly) throw TTablesRead{};
    }

    void BeginRow(const TAttribute* attrs, int count) {
        FRowDepth = FDepth;
        FRowRepeat = 1;
        FRowStyle.clear();
        for (int i = 0; i < count; ++i) {
            if (FNs.Of(attrs[i].Uri) != TNamespaces::nsTable) continue;
            if (attrs[i].NameIs("number-rows-repeated"))
                FRowRepeat = Count(attrs[i]);
            else if (attrs[i].NameIs("default-cell-style-name"))
                FRowStyle.assign(attrs[i].Value, size_t(attrs[i].Length));
        }
        FCol = 0;
        FRowCells.clear();
        FRowMerges.clear();
    }

    void BeginCell(const TAttribute* attrs, int count, bool covered) {
        FCellDepth = FDepth;
        FParaDepth = FSkipDepth = -1;
        FParagraphs = 0;
        FText.clear();
        FCellRepeat = 1;
        int64_t colsSpanned = 1, rowsSpanned = 1;
        const TAttribute* type = nullptr;
        const TAttribute* stringValue = nullptr;
        const TAttribute* style = nullptr;
        bool error = false, formula = false, booleanFormula = false;
        for (int i = 0; i < count; ++i) {
            const TAttribute& a = attrs[i];
            const TNamespaces::TId ns = FNs.Of(a.Uri);
            if (ns == TNamespaces::nsTable) {
                if (a.NameIs("number-columns-repeated"))
                    FCellRepeat = Count(a);
                else if (a.NameIs("number-columns-spanned") && !covered)
                    colsSpanned = Count(a);
                else if (a.NameIs("number-rows-spanned") && !covered)
                    rowsSpanned = Count(a);
                else if (a.NameIs("style-name"))
                    style = &a;
                else if (a.NameIs("formula")) {
                    formula = true;
                    booleanFormula = IsBooleanFormula(a.Value, a.Value + a.Length);
                }
            } else if (ns == TNamespaces::nsOffice) {
                if (a.NameIs("value-type"))
                    type = &a;
                else if (a.NameIs("string-value"))
                    stringValue = &a;
            } else if (ns == TNamespaces::nsCalcExt && a.NameIs("value-type")) {
                error = a.ValueIs("error");
            }
        }
        if (colsSpanned > 1 || rowsSpanned > 1)
            FRowMerges.push_back({FCol, FCellRepeat, colsSpanned, rowsSpanned});

        // The value, when the attributes hold it; otherwise the paragraphs' text is wanted.
        FKind = kNone;
        FWantText = false;
        FErrorShown = false;
        if (error) return;  // an error value (#DIV/0!) gives the cell no value, as in .xlsx
        if (!type) {
            FWantText = true;  // no type: a text, if the cell holds one
        } else if (type->ValueIs("float") || type->ValueIs("percentage") ||
                   type->ValueIs("currency")) {
            Pick(attrs, count, "value");
            if (FPicked && ParseDouble(FPicked->Value, FPicked->Value + FPicked->Length, FNum)) {
                FKind = kNumber;
                // A formula's number beside an error text (a writer without LibreOffice's value
                // type, whose formula LibreOffice cannot compute either): its text tells.
                FErrorShown = formula;
                // A number its style shows as a date or as TRUE/FALSE is one, as LibreOffice
                // reads it: the cell's style, else the row's, else the column's. So is the
                // result of the formula TRUE() or FALSE(), which LibreOffice writes for the
                // Booleans of an .xlsx book it saves as .ods.
                const std::string& fallback = FRowStyle.empty() ? ColumnStyle(FCol) : FRowStyle;
                const TCellStyles::TShows shows =
                    style ? FStyles.Of(style->Value, size_t(style->Length))
                          : FStyles.Of(fallback.data(), fallback.size());
                // The date rule of the other readers: a day before the calendar's first or
                // after 31.12.9999 stays a number.
                const double days = FNum + FNullDate;
                if (shows == TCellStyles::shDate && days >= 0 && days < kPastLastDay) {
                    FKind = kDate;
                    FNum = days;
                } else if (shows == TCellStyles::shBoolean || booleanFormula) {
                    FKind = kBoolean;
                    FNum = FNum != 0 ? 1 : 0;
                }
            } else {
                FWantText = true;
            }
        } else if (type->ValueIs("date")) {
            Pick(attrs, count, "date-value");
            if (FPicked && ParseDateValue(FPicked->Value, FPicked->Value + FPicked->Length, FNum))
                FKind = kDate;
            else
                FWantText = true;
        } else if (type->ValueIs("time")) {
            // A duration ("PT27H17M54S") is a time value of its length, a serial of days that
            // its format shows: a date where the serial names one, as a number under a time
            // format of the other readers, else the number.
            Pick(attrs, count, "time-value");
            if (FPicked &&
                package::ParseIsoDuration(FPicked->Value, FPicked->Value + FPicked->Length, FNum)) {
                FKind = kNumber;
                if (IsDateSerial(FNum, false)) {
                    FKind = kDate;
                    FNum = DateSerialDays(FNum, false);
                }
            } else {
                FWantText = true;
            }
        } else if (type->ValueIs("boolean")) {
            Pick(attrs, count, "boolean-value");
            if (FPicked && (FPicked->ValueIs("true") || FPicked->ValueIs("1"))) {
                FKind = kBoolean;
                FNum = 1;
            } else if (FPicked && (FPicked->ValueIs("false") || FPicked->ValueIs("0"))) {
                FKind = kBoolean;
                FNum = 0;
            } else {
                FWantText = true;
            }
        } else if (type->ValueIs("string") && stringValue) {
            FKind = kString;
            FText.assign(stringValue->Value, size_t(stringValue->Length));
        } else {
            FWantText = true;  // a text, or a type this reader does not know: its text
        }
    }

    // The office attribute of that name among the cell's, in FPicked (null when absent).
    void Pick(const TAttribute* attrs, int count, const char* name) {
        FPicked = nullptr;
        for (int i = 0; i < count; ++i)
            if (attrs[i].NameIs(name) && FNs.Of(attrs[i].Uri) == TNamespaces::nsOffice)
                FPicked = &attrs[i];
    }

    // An element inside a cell: its paragraphs and what they hold.
    void InCell(const char* name, const char* uri, const TAttribute* attrs, int count) {
        if (FSkipDepth >= 0) return;
        if (FParaDepth < 0) {
            // Only the cell's own paragraphs hold its text (not those of a note or a shape).
            if (FDepth == FCellDepth + 1 && std::strcmp(name, "p") == 0 &&
                FNs.Of(uri) == TNamespaces::nsText) {
                FParaDepth = FDepth;
                if (Collecting() && FParagraphs++ > 0) FText += '\n';
            } else {
                FSkipDepth = FDepth;
            }
            return;
        }
        if (FNs.Of(uri) != TNamespaces::nsText || std::strcmp(name, "note") == 0) {
            FSkipDepth = FDepth;  // a frame, an annotation, a note: not the cell's text
            return;
        }
        if (!Collecting()) return;
        if (std::strcmp(name, "s") == 0) {
            int64_t spaces = 1;
            for (int i = 0; i < count; ++i)
                if (attrs[i].NameIs("c") && FNs.Of(attrs[i].Uri) == TNamespaces::nsText)
                    spaces = Count(attrs[i]);
            if (FText.size() + uint64_t(spaces) > kMaxCellText)
                Fail(EODS_TOO_MANY_CELLS, QStringLiteral("a text longer than the reader keeps"));
            FText.append(size_t(spaces), ' ');
        } else if (std::strcmp(name, "tab") == 0) {
            FText += '\t';
        } else if (std::strcmp(name, "line-break") == 0) {
            FText += '\n';
        }
        // Spans, links and fields: their text is the paragraph's.
        if (FText.size() > kMaxCellText)
            Fail(EODS_TOO_MANY_CELLS, QStringLiteral("a text longer than the reader keeps"));
    }

    // The text of a paragraph as LibreOffice reads it: its white space kept as it stands
    // (runs of spaces, tabs and line breaks alike), and spaces, tabs and line breaks given as
    // elements.
    void PutText(const char* p, const char* end) {
        FText.append(p, size_t(end - p));
        if (FText.size() > kMaxCellText)
            Fail(EODS_TOO_MANY_CELLS, QStringLiteral("a text longer than the reader keeps"));
    }

    // Whether the paragraphs' text is kept: a text is wanted, or a formula's shown error.
    bool Collecting() const { return FWantText || FErrorShown; }

    // The text a spreadsheet shows for an error value (#NAME?, #DIV/0!, Err:502 ...).
    static bool IsErrorText(const std::string& t) {
        static const char* const kErrors[] = {"#NAME?", "#DIV/0!", "#VALUE!", "#REF!",
                                              "#N/A",   "#NUM!",   "#NULL!"};
        for (const char* e : kErrors)
            if (t == e) return true;
        return t.size() > 4 && t.compare(0, 4, "Err:") == 0 &&
               t.find_first_not_of("0123456789", 4) == std::string::npos;
    }

    void EndCell() {
        const int64_t col = FCol;
        FCol += FCellRepeat;
        if (FErrorShown && FKind != kString && IsErrorText(FText)) FKind = kNone;
        if (FWantText && FKind == kNone && FParagraphs > 0) FKind = kString;
        if (FKind == kNone) return;
        if (FKind == kString && FText.empty()) return;  // an empty text is no value
        if (FCol > TSheetStore::kMaxCols)
            Fail(EODS_BAD_CONTENT, QStringLiteral("more columns than a sheet holds"));
        TPendingCell cell{col, FCellRepeat, FKind, FNum, QString(), nullptr};
        if (FKind == kString) {
            // A short text seen before in the table is kept once (codes, currencies, names).
            if (FText.size() <= kSharedTextBytes && FSharedTexts.size() < kMaxSharedTexts)
                cell.Shared = &FSharedTexts.try_emplace(FText).first->second;
            if (cell.Shared && cell.Shared->Index != kNotStored) {
                cell.Length = cell.Shared->Length;
            } else {
                cell.Text = QString::fromUtf8(FText.data(), qsizetype(FText.size()));
                cell.Length = cell.Text.size();
            }
        }
        FRowCells.push_back(std::move(cell));
    }

    void EndRow() {
        const int64_t first = FRow;
        FRow += FRowRepeat;
        if (FRowCells.empty() && FRowMerges.empty()) return;  // empty rows cost nothing
        if (!FRowCells.empty()) {
            if (FRow > TSheetStore::kMaxRows)
                Fail(EODS_BAD_CONTENT, QStringLiteral("more rows than a sheet holds"));
            uint64_t cells = 0;
            for (const TPendingCell& c : FRowCells) cells += uint64_t(c.Repeat);
            const uint64_t total = cells * uint64_t(FRowRepeat);
            FRepeatCopies += total - FRowCells.size();
            if (total > FLimits.MaxCells - (FCellsBefore + FOut->CellCount()) ||
                FRepeatCopies > FLimits.MaxRepeatCopies)
                Fail(EODS_TOO_MANY_CELLS, QStringLiteral("more cells than the reader keeps"));
            for (const TPendingCell& c : FRowCells)
                if (c.Kind == kString) {
                    FStrings += uint64_t(c.Repeat) * uint64_t(FRowRepeat);
                    FStringChars += uint64_t(c.Length) * uint64_t(c.Repeat) * uint64_t(FRowRepeat);
                }
            if (FStrings > FLimits.MaxStrings || FStringChars > uint64_t(FLimits.MaxStringChars))
                Fail(EODS_TOO_MANY_CELLS, QStringLiteral("more texts than the reader keeps"));
        }
        // A merged cell repeated across columns or rows is one area per repeat; only whether a
        // cell lies in some area is asked, so they are kept as the one area they cover.
        if (first < TSheetStore::kMaxRows) {
            for (const TPendingMerge& m : FRowMerges) {
                if (m.Col >= TSheetStore::kMaxCols) continue;
                if (FMergedBefore + FOut->MergedCount() >= FLimits.MaxMergedAreas)
                    Fail(EODS_TOO_MANY_CELLS,
                         QStringLiteral("more merged areas than the reader keeps"));
                TCellRange area;
                area.FirstRow = int(first) + 1;
                area.FirstCol = int(m.Col) + 1;
                area.LastRow = int(std::min<int64_t>(FRow - 1 + m.Rows, TSheetStore::kMaxRows));
                area.LastCol =
                    int(std::min<int64_t>(m.Col + m.Repeat - 1 + m.Cols, TSheetStore::kMaxCols));
                FOut->AddMerged(area);
            }
        }
        if (FRowCells.empty()) return;
        for (int64_t r = first; r < FRow && r < TSheetStore::kMaxRows; ++r) {
            const int row = int(r) + 1;
            for (const TPendingCell& c : FRowCells)
                for (int64_t k = 0; k < c.Repeat; ++k) {
                    const int col = int(c.Col + k) + 1;
                    switch (c.Kind) {
                        case kNumber:
                            FOut->AddNumber(row, col, c.Num);
                            break;
                        case kDate:
                            FOut->AddDate(row, col, c.Num);
                            break;
                        case kBoolean:
                            FOut->AddBoolean(row, col, c.Num != 0);
                            break;
                        case kString:
                            if (c.Shared && c.Shared->Index != kNotStored) {
                                FOut->AddStringRef(row, col, c.Shared->Index);
                            } else {
                                if (c.Shared) *c.Shared = {FOut->StringCount(), c.Length};
                                FOut->AddString(row, col, c.Text);
                            }
                            break;
                        case kNone:
                            break;
                    }
                }
        }
    }

    enum TKind : uint8_t { kNone, kNumber, kDate, kBoolean, kString };
    // A cell of the row being read, written out when the row ends (once per repeated row).
    static constexpr uint32_t kNotStored = 0xFFFFFFFF;
    static constexpr size_t kSharedTextBytes = 48;
    static constexpr size_t kMaxSharedTexts = 1 << 16;
    // A short text of the table: its index in the table's strings once stored.
    struct TShared {
        uint32_t Index = kNotStored;
        qsizetype Length = 0;  // in UTF-16 units
    };
    struct TPendingCell {
        int64_t Col;  // from 0
        int64_t Repeat;
        TKind Kind;
        double Num;
        QString Text;     // a text not yet among the table's strings
        TShared* Shared;  // its entry among the short texts, if it has one
        qsizetype Length = 0;
    };
    struct TPendingMerge {
        int64_t Col;  // from 0
        int64_t Repeat;
        int64_t Cols, Rows;
    };

    struct TColumnStyle {
        int64_t FirstCol;  // from 0; the style holds up to the next entry's first column
        std::string Name;
    };

    const TODSLimits& FLimits;
    const bool FFirstOnly;
    TCellStyles& FStyles;
    TNamespaces FNs;
    std::vector<TColumnStyle> FColumnStyles;  // of the table being read
    int64_t FColumns = 0;                     // columns declared so far
    std::string FRowStyle;                    // the row's default cell style
    double FNullDate = 0;
    std::unique_ptr<TSheetStoreBuilder> FBuilder;  // of the table being read
    TSheetStoreBuilder* FOut = nullptr;
    QString FTableName;
    std::unordered_map<std::string, TShared> FSharedTexts;  // by their UTF-8 bytes
    size_t FCellsBefore = 0, FMergedBefore = 0;             // in the tables read before
    int FDepth = 0;
    // Depths of the open elements the reader is inside; -1 when it is not.
    int FSpreadsheetDepth = -1, FTableDepth = -1, FRowDepth = -1, FCellDepth = -1;
    int FParaDepth = -1, FSkipDepth = -1;
    int64_t FRow = 0;  // rows so far, from 0
    int64_t FRowRepeat = 1;
    int64_t FCol = 0;  // columns so far in the row, from 0
    std::vector<TPendingCell> FRowCells;
    std::vector<TPendingMerge> FRowMerges;
    uint64_t FStrings = 0, FStringChars = 0;
    uint64_t FRepeatCopies = 0;  // cells made by repeat counts, beyond the ones written
    // The cell being read.
    int64_t FCellRepeat = 1;
    TKind FKind = kNone;
    double FNum = 0;
    const TAttribute* FPicked = nullptr;
    bool FWantText = false;
    bool FErrorShown = false;  // a formula cell: its text is kept to tell an error shown
    int FParagraphs = 0;
    std::string FText;
};

QByteArray ReadSmallPart(const TZipPackage& package, const QString& name, int64_t maxSize) {
    auto stream = package.OpenPart(name, maxSize);
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const int n = stream->Read(buffer, int(sizeof buffer));
        if (n < 0) throw stream->Failure();
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

// The manifest lists encryption data for each part stored encrypted.
bool IsEncrypted(const TZipPackage& package, const TODSLimits& limits) {
    const QString manifest = QString::fromLatin1(kManifestPart);
    if (!package.HasPart(manifest)) return false;
    auto stream = package.OpenPart(manifest, limits.MaxSmallPart);
    TXmlReader xml(*stream);
    while (xml.Read())
        if (xml.Kind() == TXmlReader::nkElement && xml.NameIs("encryption-data")) return true;
    return false;
}

}  // namespace

bool IsOpenDocument(const TZipPackage& package) {
    const QString mimeType = QString::fromLatin1(kMimeTypePart);
    if (package.HasPart(mimeType))
        return ReadSmallPart(package, mimeType, 1024).trimmed().startsWith(kOpenDocumentType);
    return package.HasPart(QString::fromLatin1(kContentPart)) &&
           !package.HasPart(QStringLiteral("[Content_Types].xml"));
}

namespace {

std::vector<std::pair<QString, TSheetStore>> ReadTables(const TZipPackage& package,
                                                        const TODSLimits& limits, bool firstOnly,
                                                        const ReadProgress& progress) {
    const QString mimeType = QString::fromLatin1(kMimeTypePart);
    if (package.HasPart(mimeType)) {
        const QByteArray type = ReadSmallPart(package, mimeType, 1024).trimmed();
        if (type != "application/vnd.oasis.opendocument.spreadsheet" &&
            type != "application/vnd.oasis.opendocument.spreadsheet-template")
            throw EODSError(
                EODS_NOT_SPREADSHEET, mimeType,
                QStringLiteral("not a spreadsheet: ") + QString::fromUtf8(type.left(100)));
    }
    if (IsEncrypted(package, limits))
        throw EODSError(EODS_ENCRYPTED, QString::fromLatin1(kManifestPart),
                        QStringLiteral("the spreadsheet is encrypted (saved with a password)"));

    // The named styles first: the automatic styles of content.xml inherit from them.
    TCellStyles styles;
    const QString stylesPart = QString::fromLatin1(kStylesPart);
    const QString content = QString::fromLatin1(kContentPart);
    const bool hasStyles = package.HasPart(stylesPart);
    TReadMeter meter(progress);
    if (hasStyles) meter.Expect(package.PartSize(stylesPart));
    meter.Expect(package.PartSize(content));
    if (hasStyles) {
        std::optional<TStylesHandler> stylesHandler;
        ParseLargePart(
            package, stylesPart, limits.MaxLargePart,
            [&]() -> TXmlSaxHandler& { return stylesHandler.emplace(styles); }, &meter);
    }
    std::optional<TContentHandler> handler;
    try {
        ParseLargePart(
            package, content, limits.MaxLargePart,
            [&]() -> TXmlSaxHandler& { return handler.emplace(limits, firstOnly, styles); },
            &meter);
    } catch (const TTablesRead&) {
        // The first table is all that was asked for: the rest of the part is not read.
    }
    meter.Finish();
    if (handler->Tables.empty())
        throw EODSError(EODS_NO_TABLE, content, QStringLiteral("the spreadsheet holds no table"));
    return std::move(handler->Tables);
}

}  // namespace

TSheetStore ReadFirstTable(const TZipPackage& package, const TODSLimits& limits,
                           const ReadProgress& progress) {
    return std::move(ReadTables(package, limits, true, progress).front().second);
}

std::vector<std::pair<QString, TSheetStore>> ReadAllTables(const TZipPackage& package,
                                                           const TODSLimits& limits,
                                                           const ReadProgress& progress) {
    return ReadTables(package, limits, false, progress);
}

TSheetStore ReadFirstTableFromFile(const QString& path, const TODSLimits& limits) {
    return ReadFirstTable(*TZipPackage::FromFile(path), limits);
}

TSheetStore ReadFirstTableFromBuffer(const QByteArray& bytes, const TODSLimits& limits) {
    return ReadFirstTable(*TZipPackage::FromBuffer(bytes), limits);
}

}  // namespace orv::ods
