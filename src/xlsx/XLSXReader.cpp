/*
 * Reads an .xlsx workbook into sheet stores. ReadWorkbookInfo follows the package relationships to
 * the workbook part, takes its sheet list and date system, and finds the shared-strings and styles
 * parts. ReadSharedParts then reads the shared strings and a per-cell-format date table once, and
 * ReadSheetPart streams each worksheet through TSheetHandler into a TSheetStoreBuilder that shares
 * those strings. The string and cell caps in TXLSXLimits are enforced while parsing, and a read
 * meter is told every part's size before any is read.
 */
#include "xlsx/XLSXReader.h"

#include <QDate>
#include <QTime>
#include <QUrl>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "common/ValueText.h"
#include "package/Duration.h"
#include "package/PartXml.h"
#include "xlsx/XLSXError.h"
#include "xlsx/XLSXNumberFormat.h"

namespace orv::xlsx {

using package::EPackageError;
using package::ParseLargePart;
using package::TCellRange;
using package::TReadMeter;
using package::TSheetStore;
using package::TSheetStoreBuilder;
using package::TXmlReader;
using package::TXmlSaxHandler;
using package::TZipPackage;

namespace {

// One internal relationship of a part, with Target already resolved to a part name in the package.
struct TRelationship {
    QString Id;
    QString Type;
    QString Target;  // resolved part name
};

// Only the last path segment of the type URI is compared, so any namespace before it matches; the
// slash keeps "/chartsheet" from matching "sheet".
bool TypeIs(const QString& type, const char* tail) {
    return type.endsWith(QLatin1Char('/') + QLatin1String(tail));
}

// "xl/worksheets/sheet1.xml" -> "xl/worksheets/_rels/sheet1.xml.rels"
QString RelationshipsPartOf(const QString& part) {
    // With no slash, slash is -1 and the result is "_rels/workbook.xml.rels" for "workbook.xml".
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

// Returns the internal relationships of sourcePart in document order, each with its target
// resolved against sourcePart; external ones and those without a target are dropped.
std::vector<TRelationship> ReadRelationships(const TZipPackage& package, const QString& relsPart,
                                             const QString& sourcePart, const TXLSXLimits& limits) {
    std::vector<TRelationship> rels;
    auto stream = package.OpenPart(relsPart, limits.MaxSmallPart);
    TXmlReader xml(*stream);
    while (xml.Read()) {
        // Only <Relationship> elements carry entries; everything else is skipped.
        if (xml.Kind() != TXmlReader::nkElement || !xml.NameIs("Relationship")) continue;
        TRelationship rel;
        bool external = false;
        while (xml.MoveToNextAttribute()) {
            if (xml.NameIs("Id"))
                rel.Id = QString::fromUtf8(xml.Value());
            else if (xml.NameIs("Type"))
                rel.Type = QString::fromUtf8(xml.Value());
            else if (xml.NameIs("Target"))
                rel.Target = QString::fromUtf8(xml.Value());
            else if (xml.NameIs("TargetMode"))
                external = std::strcmp(xml.Value(), "External") == 0;
        }
        // Returns from the attribute walk to the element so the next Read continues after it.
        xml.MoveToElement();
        // External targets such as web links are not parts of the package and are not resolved.
        if (external || rel.Target.isEmpty()) continue;
        rel.Target = ResolvePartName(sourcePart, rel.Target);
        rels.push_back(std::move(rel));
    }
    return rels;
}

// "B12" -> row 12, column 2; false for anything else or a cell outside the sheet. Column
// letters may be lower-case ("b12"), as some writers put them and spreadsheet programs read them.
bool ParseCellRef(const char* p, const char* end, int& row, int& col) {
    col = 0;
    const char* q = p;
    for (; q < end && ((*q >= 'A' && *q <= 'Z') || (*q >= 'a' && *q <= 'z')); ++q) {
        // Clearing bit 0x20 upper-cases an ASCII letter, so "ab" and "AB" both give 1*26+2 = 28.
        col = col * 26 + ((*q & ~0x20) - 'A' + 1);
        // Checked at each letter so a long run of letters fails before col can overflow.
        if (col > TSheetStore::kMaxCols) return false;
    }
    // A reference needs at least one letter and at least one digit: "B" and "12" both fail.
    if (q == p || q == end) return false;
    row = 0;
    for (; q < end; ++q) {
        if (*q < '0' || *q > '9') return false;
        row = row * 10 + (*q - '0');
        // Checked at each digit for the same reason; a row of 0 ("A0") fails at the final test.
        if (row > TSheetStore::kMaxRows) return false;
    }
    return row >= 1 && col >= 1;
}

// Accepts one cell ("B3" gives B3:B3) or two corners in any order: "C5:A1" is stored as A1:C5.
bool ParseRange(const QByteArray& ref, TCellRange& r) {
    const char* p = ref.constData();
    const char* end = p + ref.size();
    // Only the first colon splits; in "A1:B2:C3" the second half fails because ':' is not a digit.
    const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(ref.size())));
    if (!colon) {
        if (!ParseCellRef(p, end, r.FirstRow, r.FirstCol)) return false;
        r.LastRow = r.FirstRow;
        r.LastCol = r.FirstCol;
        return true;
    }
    if (!ParseCellRef(p, colon, r.FirstRow, r.FirstCol) ||
        !ParseCellRef(colon + 1, end, r.LastRow, r.LastCol))
        return false;
    if (r.FirstRow > r.LastRow) std::swap(r.FirstRow, r.LastRow);
    if (r.FirstCol > r.LastCol) std::swap(r.FirstCol, r.LastCol);
    return true;
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    return p;
}
const char* SkipBlanksBack(const char* b, const char* end) {
    while (end > b && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    return end;
}

// A whole decimal number, blanks around it allowed.
bool ParseInt(const char* b, const char* e, int64_t& v) {
    // from_chars accepts no blanks, so they are trimmed from both ends first.
    b = SkipBlanks(b, e);
    e = SkipBlanksBack(b, e);
    const auto res = std::from_chars(b, e, v);
    // b != e rejects empty or all-blank text, and ptr == e rejects trailing junk such as "12x"; a
    // leading '-' is accepted and left for callers to check.
    return b != e && res.ec == std::errc() && res.ptr == e;
}

bool ParseDouble(const char* b, const char* e, double& v) {
    b = SkipBlanks(b, e);
    e = SkipBlanksBack(b, e);
    // from_chars takes no leading '+', so one is skipped here; "+1.5" reads as 1.5.
    if (b < e && *b == '+') ++b;
    const auto res = std::from_chars(b, e, v);
    // isfinite rejects "inf" and "nan", which from_chars would otherwise accept.
    return b != e && res.ec == std::errc() && res.ptr == e && std::isfinite(v);
}

// An ISO 8601 date, date-time or time ("2021-03-14", "2021-03-14T10:30:00Z", "10:30:00") as
// days since 1899-12-30.
bool ParseIsoDateTime(const std::string& text, double& days) {
    QString s = QString::fromLatin1(text.data(), qsizetype(text.size())).trimmed();
    // A trailing 'Z' is dropped, so a UTC time is taken as it stands.
    if (s.endsWith(QLatin1Char('Z'))) s.chop(1);
    QString datePart = s, timePart;
    // A 'T' splits date from time; without one, a colon marks a time alone and anything else is a
    // date alone.
    const qsizetype t = s.indexOf(QLatin1Char('T'));
    if (t >= 0) {
        datePart = s.left(t);
        timePart = s.mid(t + 1);
    } else if (s.contains(QLatin1Char(':'))) {
        datePart.clear();
        timePart = s;
    }
    days = 0;
    if (!datePart.isEmpty()) {
        const QDate d = QDate::fromString(datePart, Qt::ISODate);
        if (!d.isValid()) return false;
        // The date alone gives a whole day count; the time adds a fraction to it.
        days = EncodeDate(d.year(), d.month(), d.day());
    }
    if (!timePart.isEmpty()) {
        const QTime tm = QTime::fromString(timePart, Qt::ISODateWithMs);
        if (!tm.isValid()) return false;
        // A time of day becomes a day fraction: 10:30:00 is 37800000 ms, giving 0.4375.
        days += tm.msecsSinceStartOfDay() / 86400000.0;
    }
    // Blank text yields neither part and so fails.
    return !datePart.isEmpty() || !timePart.isEmpty();
}

QString TextOf(const char* utf8, size_t size) {
    QString s = QString::fromUtf8(utf8, qsizetype(size));
    // The escape pass runs only when an "_x" sequence could be present.
    return s.contains(QLatin1String("_x")) ? DecodeEscapes(s) : s;
}
QString TextOf(const std::string& utf8) { return TextOf(utf8.data(), utf8.size()); }

// Counts what the strings of a part cost and fails beyond the caps.
class TStringBudget {
public:
    // charsHeld seeds the character count, so a sheet's own strings share one character total with
    // the shared-string table.
    TStringBudget(const TXLSXLimits& limits, const QString& part, int64_t charsHeld = 0)
        : FLimits(limits), FPart(part), FChars(charsHeld) {}
    void Take(size_t alreadyHeld, qsizetype chars) {
        FChars += chars;
        // alreadyHeld + 1 counts the string being added: with MaxStrings 10 and 10 held, the next
        // throws. Characters are added before the check, so the total includes this string.
        if (alreadyHeld + 1 > FLimits.MaxStrings || FChars > FLimits.MaxStringChars)
            throw EXLSXError(EXLSX_TOO_MANY_STRINGS, FPart,
                             QStringLiteral("more strings than the reader keeps"));
    }

private:
    const TXLSXLimits& FLimits;
    QString FPart;
    int64_t FChars;
};

// Collects the text of string items: plain (<t>) and rich (<r><t>) text; phonetic runs
// (<rPh>) are not part of it.
class TStringItemText {
public:
    // rPh nesting is counted, so a <t> inside a phonetic run, however deep, is not collected.
    void Start(const char* name) {
        if (std::strcmp(name, "rPh") == 0)
            ++FPhonetic;
        else if (std::strcmp(name, "t") == 0 && FPhonetic == 0)
            FInText = true;
    }
    // A closing </t> ends collection even inside a phonetic run, which is harmless since no
    // collection started there.
    void End(const char* name) {
        if (std::strcmp(name, "rPh") == 0 && FPhonetic > 0)
            --FPhonetic;
        else if (std::strcmp(name, "t") == 0)
            FInText = false;
    }
    // Text arrives in pieces and from several rich-text runs; all are joined into one string.
    void Characters(const char* data, int length) {
        if (FInText) FText.append(data, size_t(length));
    }
    // Called at the start of every item so text from the previous item does not carry over.
    void Reset() {
        FText.clear();
        FInText = false;
        FPhonetic = 0;
    }
    const std::string& Text() const { return FText; }

private:
    std::string FText;
    bool FInText = false;
    int FPhonetic = 0;
};

// The shared-string table is held to a fixed ceiling: the count the table declares is checked
// before a string is built, and the strings as they are read.
class TSharedStringsHandler : public TXmlSaxHandler {
public:
    TSharedStringsHandler(const TXLSXLimits& limits, const QString& part)
        : FLimits(limits), FPart(part), FBudget(limits, part) {}
    // The declared uniqueCount is checked before any item is read, so an oversized table fails
    // early; an unparseable count is ignored and the items themselves are still counted.
    void StartElement(const char* name, const TAttribute* attrs, int count) override {
        if (std::strcmp(name, "sst") == 0) {
            for (int i = 0; i < count; ++i) {
                int64_t declared = 0;
                if (attrs[i].NameIs("uniqueCount") &&
                    ParseInt(attrs[i].Value, attrs[i].Value + attrs[i].Length, declared) &&
                    declared > int64_t(FLimits.MaxSharedStrings))
                    TooMany(declared);
            }
        } else if (std::strcmp(name, "si") == 0) {
            // The cap is checked before building the item, so item MaxSharedStrings+1 fails
            // without being collected.
            if (size_t(Strings.size()) >= FLimits.MaxSharedStrings)
                TooMany(int64_t(Strings.size()) + 1);
            FInItem = true;
            FItem.Reset();
        } else if (FInItem) {
            FItem.Start(name);
        }
    }
    void EndElement(const char* name) override {
        if (!FInItem) return;
        if (std::strcmp(name, "si") == 0) {
            FInItem = false;
            // The item is decoded and charged to the budget before it joins the table, so a string
            // over the cap is never stored.
            const QString s = TextOf(FItem.Text());
            FBudget.Take(size_t(Strings.size()), s.size());
            Strings.append(s);
        } else {
            FItem.End(name);
        }
    }
    void Characters(const char* data, int length) override {
        if (FInItem) FItem.Characters(data, length);
    }
    // The parsed table, taken by ReadSharedStrings once parsing ends.
    TextList Strings;

private:
    [[noreturn]] void TooMany(int64_t n) const {
        throw EXLSXError(EXLSX_TOO_MANY_STRINGS, FPart,
                         QStringLiteral("%1 shared strings, more than the %2 the reader keeps")
                             .arg(n)
                             .arg(qulonglong(FLimits.MaxSharedStrings)));
    }
    const TXLSXLimits& FLimits;
    QString FPart;
    TStringBudget FBudget;
    TStringItemText FItem;
    bool FInItem = false;
};

// The cells and merged areas of a worksheet, as the parser reports them.
class TSheetHandler : public TXmlSaxHandler {
public:
    TSheetHandler(const QString& part, const TXfDateTable& xfDates, bool date1904,
                  TSheetStoreBuilder& out, const TXLSXLimits& limits, int64_t sharedChars)
        : FPart(part),
          FXfDates(xfDates),
          FDate1904(date1904),
          FOut(out),
          FSharedCount(out.StringCount()),
          FLimits(limits),
          FBudget(limits, part, sharedChars) {}

    // Dispatches by nesting state: inside a cell, <v> and <is> start a value; inside <sheetData>,
    // <row> and <c> start rows and cells; elsewhere only <sheetData> and <mergeCell> matter.
    void StartElement(const char* name, const TAttribute* attrs, int count) override {
        if (FInCell) {
            if (FInInline)
                FInline.Start(name);
            else if (std::strcmp(name, "v") == 0)
                FInValue = FHasValue = true;
            else if (std::strcmp(name, "is") == 0)
                FInInline = FHasInline = true;
        } else if (FInSheetData) {
            if (std::strcmp(name, "c") == 0)
                BeginCell(attrs, count);
            else if (std::strcmp(name, "row") == 0)
                BeginRow(attrs, count);
        } else if (std::strcmp(name, "sheetData") == 0) {
            FInSheetData = true;
        } else if (std::strcmp(name, "mergeCell") == 0) {
            AddMerged(attrs, count);
        }
    }

    // </c> stores the cell; the other end tags only leave the value or inline-string state they
    // opened.
    void EndElement(const char* name) override {
        if (FInCell) {
            if (std::strcmp(name, "c") == 0)
                EndCell();
            else if (FInInline && std::strcmp(name, "is") == 0)
                FInInline = false;
            else if (FInInline)
                FInline.End(name);
            else if (std::strcmp(name, "v") == 0)
                FInValue = false;
        } else if (std::strcmp(name, "sheetData") == 0) {
            FInSheetData = false;
        }
    }

    // Value text may come in several callbacks and is appended until </v>.
    void Characters(const char* data, int length) override {
        if (FInValue)
            FValue.append(data, size_t(length));
        else if (FInInline)
            FInline.Characters(data, length);
    }

private:
    [[noreturn]] void Fail(TXLSXErrorCode code, const QString& detail) const {
        throw EXLSXError(code, FPart, detail);
    }
    static QString Quoted(const TAttribute& a) { return QString::fromUtf8(a.Value, a.Length); }

    void BeginRow(const TAttribute* attrs, int count) {
        // A row with r="5" followed by one without r makes the second row 6.
        int64_t row = FRow + 1;  // a row without a number follows the previous one
        for (int i = 0; i < count; ++i) {
            if (!attrs[i].NameIs("r")) continue;
            // A non-integer or a row below 1 fails; several r attributes leave the last one in
            // force.
            if (!ParseInt(attrs[i].Value, attrs[i].Value + attrs[i].Length, row) || row < 1)
                Fail(EXLSX_BAD_CONTENT,
                     QStringLiteral("a row with a bad number: ") + Quoted(attrs[i]));
        }
        if (row > TSheetStore::kMaxRows)
            Fail(EXLSX_BAD_CONTENT, QStringLiteral("more rows than a sheet holds"));
        // Each row restarts unreferenced cells at column 1.
        FRow = int(row);
        FNextCol = 1;
    }

    void BeginCell(const TAttribute* attrs, int count) {
        // A cell before any <row> element goes into row 1.
        FCellRow = FRow < 1 ? 1 : FRow;
        // A cell without r takes the column after the previous cell.
        FCellCol = FNextCol;
        FType = ctNumber;
        FXf = 0;
        for (int i = 0; i < count; ++i) {
            const TAttribute& a = attrs[i];
            if (a.NameIs("r")) {
                if (!ParseCellRef(a.Value, a.Value + a.Length, FCellRow, FCellCol))
                    Fail(EXLSX_BAD_CONTENT,
                         QStringLiteral("a cell with a bad reference: ") + Quoted(a));
            } else if (a.NameIs("t")) {
                // An absent or unknown t leaves the cell a number.
                FType = a.ValueIs("s")           ? ctShared
                        : a.ValueIs("str")       ? ctFormulaText
                        : a.ValueIs("inlineStr") ? ctInline
                        : a.ValueIs("b")         ? ctBoolean
                        : a.ValueIs("e")         ? ctError
                        : a.ValueIs("d")         ? ctDate
                                                 : ctNumber;
            } else if (a.NameIs("s")) {
                int64_t xf = 0;
                // An unparseable or negative style index leaves format 0.
                if (ParseInt(a.Value, a.Value + a.Length, xf) && xf >= 0) FXf = size_t(xf);
            }
        }
        // Needed even though ParseCellRef caps columns: an unreferenced cell after one in the last
        // column would get a column one past the limit.
        if (FCellCol > TSheetStore::kMaxCols)
            Fail(EXLSX_BAD_CONTENT, QStringLiteral("more columns than a sheet holds"));
        // A referenced cell moves the position, so following unreferenced cells continue after it
        // in its row.
        FRow = FCellRow;
        FNextCol = FCellCol + 1;
        FInCell = true;
        // All value state is cleared per cell so a cell without <v> does not reuse the previous
        // cell's value.
        FHasValue = FHasInline = FInValue = FInInline = false;
        FValue.clear();
        FInline.Reset();
    }

    // The cell is stored before the count is checked, so exactly MaxCells cells are allowed and
    // one more throws.
    void EndCell() {
        FInCell = false;
        Store(FCellRow, FCellCol);
        if (FOut.CellCount() > FLimits.MaxCells)
            Fail(EXLSX_TOO_MANY_CELLS, QStringLiteral("more cells than the reader keeps"));
    }

    void Store(int row, int col) {
        // Inline strings prefer the <is> text and fall back to a <v> text; neither gives the cell
        // no value.
        if (FType == ctInline) {
            if (FHasInline)
                AddText(row, col, TextOf(FInline.Text()));
            else if (FHasValue)
                AddText(row, col, TextOf(FValue));
            return;
        }
        if (!FHasValue) return;  // no value (a formula without a cached result, a styled blank)
        const char* b = FValue.data();
        const char* e = b + FValue.size();
        switch (FType) {
            case ctShared: {
                // The index must fall inside the shared table counted at construction; strings the
                // sheet adds itself come after it and cannot be referred to.
                if (SkipBlanks(b, e) == e) break;  // an empty <v>: an empty cell
                int64_t index = -1;
                if (!ParseInt(b, e, index) || index < 0 || index >= int64_t(FSharedCount))
                    Fail(EXLSX_BAD_CONTENT,
                         QStringLiteral("a cell refers to a missing shared string: ") +
                             QString::fromUtf8(b, qsizetype(FValue.size())));
                FOut.AddStringRef(row, col, uint32_t(index));
                break;
            }
            case ctFormulaText:
                AddText(row, col, TextOf(FValue));
                break;
            // Only "1" and "true", blanks aside, are true; any other text stores false.
            case ctBoolean: {
                b = SkipBlanks(b, e);
                e = SkipBlanksBack(b, e);
                const std::string v(b, e);
                FOut.AddBoolean(row, col, v == "1" || v == "true");
                break;
            }
            case ctError:  // an error value (#N/A, #DIV/0!) gives the cell no value
                break;
            case ctDate: {
                // An ISO date-time; or a duration ("PT24H0M0.000S", as Strict files keep one),
                // a serial of days shown by its format as a number under a time format is.
                double days = 0;
                // Tried in order: an ISO date or time stores a date; failing that, text that is
                // not a duration is kept as text; a duration that IsDateSerial accepts becomes a
                // date, and any other one a plain number.
                if (ParseIsoDateTime(FValue, days))
                    FOut.AddDate(row, col, days);
                else if (!package::ParseIsoDuration(b, e, days))
                    AddText(row, col, TextOf(FValue));
                else if (IsDateSerial(days, FDate1904))
                    FOut.AddDate(row, col, DateFromSerial(days, FDate1904));
                else
                    FOut.AddNumber(row, col, days);
                break;
            }
            case ctNumber:
            case ctInline: {
                double x = 0;
                if (!ParseDouble(b, e, x))
                    AddText(row, col, TextOf(FValue));  // not a number after all: keep the text
                else if (FXf < FXfDates.size() && FXfDates[FXf] && IsDateSerial(x, FDate1904))
                    FOut.AddDate(row, col, DateFromSerial(x, FDate1904));
                else
                    FOut.AddNumber(row, col, x);
                break;
            }
        }
    }

    // An empty text stores nothing, so the cell stays empty; the budget counts every string the
    // builder holds, shared and inline.
    void AddText(int row, int col, const QString& s) {
        if (s.isEmpty()) return;
        FBudget.Take(FOut.StringCount(), s.size());
        FOut.AddString(row, col, s);
    }

    // Only the first ref attribute is used; a <mergeCell> without one fails, and the area cap is
    // checked before the area is stored.
    void AddMerged(const TAttribute* attrs, int count) {
        for (int i = 0; i < count; ++i) {
            if (!attrs[i].NameIs("ref")) continue;
            TCellRange r;
            if (!ParseRange(QByteArray(attrs[i].Value, attrs[i].Length), r))
                Fail(EXLSX_BAD_CONTENT, QStringLiteral("a merged area with a bad reference"));
            if (FOut.MergedCount() >= FLimits.MaxMergedAreas)
                Fail(EXLSX_TOO_MANY_CELLS,
                     QStringLiteral("more merged areas than the reader keeps"));
            FOut.AddMerged(r);
            return;
        }
        Fail(EXLSX_BAD_CONTENT, QStringLiteral("a merged area without a reference"));
    }

    enum TCellType { ctNumber, ctShared, ctFormulaText, ctInline, ctBoolean, ctError, ctDate };

    const QString FPart;
    const TXfDateTable& FXfDates;
    const bool FDate1904;
    TSheetStoreBuilder& FOut;
    const uint32_t FSharedCount;  // strings of the shared table; inline ones come after
    const TXLSXLimits& FLimits;
    TStringBudget FBudget;
    bool FInSheetData = false;
    // 0 until the first <row>, so BeginCell can tell that no row has started.
    int FRow = 0;
    int FNextCol = 1;
    // The cell being read.
    bool FInCell = false;
    int FCellRow = 0;
    int FCellCol = 0;
    TCellType FType = ctNumber;
    // Index into FXfDates, checked against its size before use.
    size_t FXf = 0;
    bool FHasValue = false, FInValue = false;
    bool FHasInline = false, FInInline = false;
    std::string FValue;
    TStringItemText FInline;
};

}  // namespace

// Percent escapes are decoded and backslashes become slashes. A target starting with '/' is taken
// from the package root, any other from the source part's folder: from "xl/worksheets/sheet1.xml",
// "../styles.xml" gives "xl/styles.xml". An empty source part (the package relationships) resolves
// from the root.
QString ResolvePartName(const QString& sourcePart, const QString& target) {
    QString t = QUrl::fromPercentEncoding(target.toUtf8());
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList segments;
    if (!t.startsWith(QLatin1Char('/'))) {
        segments = sourcePart.split(QLatin1Char('/'));
        segments.removeLast();  // the source part's own name
    }
    for (const QString& seg : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        else if (seg == QLatin1String(".."))
            segments.isEmpty() ? void() : segments.removeLast();
        else
            segments.append(seg);
    }
    return segments.join(QLatin1Char('/'));
}

// Replaces each "_xHHHH_" escape with the UTF-16 code unit it names ("_x000D_" gives a carriage
// return); a sequence with a non-hex digit is copied as it stands, one character at a time.
QString DecodeEscapes(const QString& text) {
    auto hex = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
        return -1;
    };
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        // i + 6 < n makes sure all seven characters of the escape are present.
        if (i + 6 < n && text.at(i) == QLatin1Char('_') && text.at(i + 1) == QLatin1Char('x') &&
            text.at(i + 6) == QLatin1Char('_')) {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int h = hex(text.at(i + k));
                ok = h >= 0;
                code = code * 16 + h;
            }
            // A bad digit leaves ok false, so the partly built code is discarded.
            if (ok) {
                out += QChar(char16_t(code));
                i += 7;
                continue;
            }
        }
        out += text.at(i++);
    }
    return out;
}

TXLSXWorkbookInfo ReadWorkbookInfo(const TZipPackage& package, const TXLSXLimits& limits) {
    TXLSXWorkbookInfo info;
    // The package relationships name the workbook part; without them take the usual name.
    info.WorkbookPart = QStringLiteral("xl/workbook.xml");
    // Without package relationships the default name stays; with them the first officeDocument
    // relationship wins.
    if (package.HasPart(QStringLiteral("_rels/.rels"))) {
        for (const TRelationship& rel :
             ReadRelationships(package, QStringLiteral("_rels/.rels"), QString(), limits)) {
            if (TypeIs(rel.Type, "officeDocument")) {
                info.WorkbookPart = rel.Target;
                break;
            }
        }
    }

    // Sheet ids and names are kept in parallel, in workbook order, and are matched to
    // relationships only after the workbook's own relationships are read.
    QStringList sheetIds, sheetNames;
    {
        auto stream = package.OpenPart(info.WorkbookPart, limits.MaxSmallPart);
        TXmlReader xml(*stream);
        while (xml.Read()) {
            if (xml.Kind() != TXmlReader::nkElement) continue;
            // The workbook's own properties; an extension's element of the same name (Excel's
            // <x15:workbookPr>, deeper down) does not carry the date system.
            if (xml.NameIs("workbookPr") && xml.Depth() == 1) {
                // Only "1" or "true" select the 1904 system; an absent attribute leaves 1900.
                const QByteArray v = xml.Attribute("date1904").trimmed();
                info.Date1904 = v == "1" || v == "true";
            } else if (xml.NameIs("sheet")) {
                // The relationship id naming the sheet's part, matched below against the workbook
                // relationships.
                sheetIds.append(QString::fromUtf8(xml.Attribute("id")));
                sheetNames.append(QString::fromUtf8(xml.Attribute("name")));
            }
        }
    }

    const auto rels = ReadRelationships(package, RelationshipsPartOf(info.WorkbookPart),
                                        info.WorkbookPart, limits);
    for (const TRelationship& rel : rels) {
        // When several relationships of one kind exist, the first one is kept.
        if (TypeIs(rel.Type, "sharedStrings") && info.SharedStringsPart.isEmpty())
            info.SharedStringsPart = rel.Target;
        else if (TypeIs(rel.Type, "styles") && info.StylesPart.isEmpty())
            info.StylesPart = rel.Target;
    }
    // The worksheets in the workbook's order (chart sheets have no cells of the book).
    for (qsizetype i = 0; i < sheetIds.size(); ++i) {
        // A sheet whose id matches no worksheet relationship is skipped, so Worksheets can be
        // shorter than the sheet list.
        for (const TRelationship& rel : rels) {
            if (rel.Id == sheetIds.at(i) && TypeIs(rel.Type, "worksheet")) {
                info.Worksheets.emplace_back(DecodeEscapes(sheetNames.at(i)), rel.Target);
                break;
            }
        }
    }
    // A workbook without a readable worksheet fails here rather than yielding an empty result.
    if (info.Worksheets.empty())
        throw EXLSXError(EXLSX_NO_SHEET, info.WorkbookPart, QStringLiteral("no worksheet"));
    info.FirstSheetPart = info.Worksheets.front().second;
    return info;
}

// emplace replaces any earlier handler each time the factory is called, so every parse starts from
// an empty table; the result comes from the last handler.
TextList ReadSharedStrings(const TZipPackage& package, const QString& part,
                           const TXLSXLimits& limits, TReadMeter* meter) {
    std::optional<TSharedStringsHandler> handler;
    ParseLargePart(
        package, part, limits.MaxLargePart,
        [&]() -> TXmlSaxHandler& { return handler.emplace(limits, part); }, meter);
    return std::move(handler->Strings);
}

// Returns one flag per cell format, in cellXfs order, which is the index a cell's s attribute
// uses: true when that format shows numbers as dates.
TXfDateTable ReadStyles(const TZipPackage& package, const QString& part,
                        const TXLSXLimits& limits) {
    std::vector<std::pair<int, QString>> customFormats;
    std::vector<int> xfFormatIds;
    auto stream = package.OpenPart(part, limits.MaxSmallPart);
    TXmlReader xml(*stream);
    // Depth of the open <cellXfs>, or -1; only its direct <xf> children count, so <xf> entries of
    // <cellStyleXfs> are not mistaken for cell formats.
    int cellXfsDepth = -1;
    while (xml.Read()) {
        if (xml.Kind() == TXmlReader::nkEndElement) {
            // The end tag at the recorded depth closes <cellXfs>.
            if (xml.Depth() == cellXfsDepth) cellXfsDepth = -1;
            continue;
        }
        if (xml.Kind() != TXmlReader::nkElement) continue;
        if (xml.NameIs("numFmt")) {
            int id = -1;
            QString code;
            while (xml.MoveToNextAttribute()) {
                if (xml.NameIs("numFmtId"))
                    id = std::atoi(xml.Value());
                else if (xml.NameIs("formatCode"))
                    code = QString::fromUtf8(xml.Value());
            }
            xml.MoveToElement();
            customFormats.emplace_back(id, code);
        } else if (xml.NameIs("cellXfs")) {
            // An empty <cellXfs/> has no end tag, so no depth is recorded for it.
            if (!xml.IsEmptyElement()) cellXfsDepth = xml.Depth();
        } else if (cellXfsDepth >= 0 && xml.Depth() == cellXfsDepth + 1 && xml.NameIs("xf")) {
            const QByteArray id = xml.Attribute("numFmtId");
            // An <xf> without numFmtId uses format 0, General.
            xfFormatIds.push_back(id.isNull() ? 0 : std::atoi(id.constData()));
        }
    }
    TXfDateTable dates(xfFormatIds.size(), false);
    for (size_t i = 0; i < xfFormatIds.size(); ++i) {
        const int id = xfFormatIds[i];
        QString text;
        // The last custom format with this id wins; with none, the text stays empty and
        // IsDateFormat goes by the built-in id.
        for (const auto& f : customFormats)
            if (f.first == id) text = f.second;
        dates[i] = IsDateFormat(id, text);
    }
    return dates;
}

namespace {

// The parts every worksheet of a package shares: its shared strings and cell formats.
struct TSharedParts {
    std::shared_ptr<const TextList> Strings;  // null when the package has none
    // Total characters of the shared table; each sheet's string budget starts from it.
    int64_t StringChars = 0;
    TXfDateTable XfDates;
};

bool HasSharedStrings(const TZipPackage& package, const TXLSXWorkbookInfo& info) {
    return !info.SharedStringsPart.isEmpty() && package.HasPart(info.SharedStringsPart);
}

std::shared_ptr<const TextList> ReadSharedStringsOf(const TZipPackage& package,
                                                    const TXLSXWorkbookInfo& info,
                                                    const TXLSXLimits& limits, TReadMeter& meter) {
    if (!HasSharedStrings(package, info)) return nullptr;
    return std::make_shared<const TextList>(
        ReadSharedStrings(package, info.SharedStringsPart, limits, &meter));
}

// The meter weighs the shared strings and the worksheets to be read.
void ExpectParts(const TZipPackage& package, const TXLSXWorkbookInfo& info,
                 const std::vector<QString>& sheets, TReadMeter& meter) {
    // Every size is announced before any part is read, so the meter knows the whole amount from
    // the start.
    if (HasSharedStrings(package, info)) meter.Expect(package.PartSize(info.SharedStringsPart));
    for (const QString& part : sheets) meter.Expect(package.PartSize(part));
}

TSharedParts ReadSharedParts(const TZipPackage& package, const TXLSXWorkbookInfo& info,
                             const TXLSXLimits& limits, TReadMeter& meter) {
    TSharedParts parts;
    parts.Strings = ReadSharedStringsOf(package, info, limits, meter);
    // Sums the characters of all shared strings for the sheets' budgets.
    if (parts.Strings)
        for (qsizetype i = 0; i < parts.Strings->size(); ++i)
            parts.StringChars += parts.Strings->length(i);
    // Styles are optional; without them XfDates stays empty.
    if (!info.StylesPart.isEmpty() && package.HasPart(info.StylesPart))
        parts.XfDates = ReadStyles(package, info.StylesPart, limits);
    return parts;
}

// One worksheet part; the sheet keeps the shared strings it refers to.
TSheetStore ReadSheetPart(const TZipPackage& package, const TXLSXWorkbookInfo& info,
                          const QString& part, const TSharedParts& shared,
                          const TXLSXLimits& limits, TReadMeter& meter) {
    std::optional<TSheetStoreBuilder> builder;
    std::optional<TSheetHandler> handler;
    ParseLargePart(
        package, part, limits.MaxLargePart,
        [&]() -> TXmlSaxHandler& {
            // The handler holds a reference to the builder, so it is dropped before the builder is
            // replaced; each call restarts the sheet from nothing.
            handler.reset();
            builder.emplace(info.Date1904, shared.Strings);
            return handler.emplace(part, shared.XfDates, info.Date1904, *builder, limits,
                                   shared.StringChars);
        },
        &meter);
    // Only the builder from the last factory call is finished.
    return builder->Finish();
}

}  // namespace

// Reads the workbook description, announces the shared strings and first sheet to the meter, reads
// the shared parts, then the sheet.
TSheetStore ReadFirstSheet(const TZipPackage& package, const TXLSXLimits& limits,
                           const ReadProgress& progress) {
    TReadMeter meter(progress);
    const TXLSXWorkbookInfo info = ReadWorkbookInfo(package, limits);
    ExpectParts(package, info, {info.FirstSheetPart}, meter);
    const TSharedParts shared = ReadSharedParts(package, info, limits, meter);
    TSheetStore sheet = ReadSheetPart(package, info, info.FirstSheetPart, shared, limits, meter);
    // Finish is reached only when every read succeeded; an exception skips it.
    meter.Finish();
    return sheet;
}

// Shared strings and styles are read once and shared by every sheet; the sheets come back in
// workbook order with their names.
std::vector<std::pair<QString, TSheetStore>> ReadAllSheets(const TZipPackage& package,
                                                           const TXLSXLimits& limits,
                                                           const ReadProgress& progress) {
    TReadMeter meter(progress);
    const TXLSXWorkbookInfo info = ReadWorkbookInfo(package, limits);
    std::vector<QString> parts;
    for (const auto& sheet : info.Worksheets) parts.push_back(sheet.second);
    ExpectParts(package, info, parts, meter);
    const TSharedParts shared = ReadSharedParts(package, info, limits, meter);
    std::vector<std::pair<QString, TSheetStore>> sheets;
    for (const auto& [name, part] : info.Worksheets)
        sheets.emplace_back(name, ReadSheetPart(package, info, part, shared, limits, meter));
    meter.Finish();
    return sheets;
}

TSheetStore ReadFirstSheetFromFile(const QString& path, const TXLSXLimits& limits) {
    // The temporary package lives until the end of this statement, long enough for ReadFirstSheet
    // to finish.
    return ReadFirstSheet(*TZipPackage::FromFile(path), limits);
}

TSheetStore ReadFirstSheetFromBuffer(const QByteArray& bytes, const TXLSXLimits& limits) {
    // The bytes are read in place and must stay alive through this call.
    return ReadFirstSheet(*TZipPackage::FromBuffer(bytes), limits);
}

}  // namespace orv::xlsx
