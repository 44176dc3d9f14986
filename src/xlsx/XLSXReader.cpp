#include "xlsx/XLSXReader.h"

#include <QDate>
#include <QTime>
#include <QUrl>
#include <charconv>
#include <cstring>

#include "common/ValueText.h"
#include "xlsx/XLSXNumberFormat.h"
#include "xlsx/XLSXXml.h"

namespace orv::xlsx {

namespace {

struct TRelationship {
    QString Id;
    QString Type;
    QString Target;  // resolved part name
};

bool TypeIs(const QString& type, const char* tail) {
    return type.endsWith(QLatin1Char('/') + QLatin1String(tail));
}

// "xl/worksheets/sheet1.xml" -> "xl/worksheets/_rels/sheet1.xml.rels"
QString RelationshipsPartOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

std::vector<TRelationship> ReadRelationships(const TXLSXPackage& package, const QString& relsPart,
                                             const QString& sourcePart, const TXLSXLimits& limits) {
    std::vector<TRelationship> rels;
    auto stream = package.OpenPart(relsPart, limits.MaxSmallPart);
    TXmlReader xml(*stream);
    while (xml.Read()) {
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
        xml.MoveToElement();
        if (external || rel.Target.isEmpty()) continue;
        rel.Target = ResolvePartName(sourcePart, rel.Target);
        rels.push_back(std::move(rel));
    }
    return rels;
}

// "B12" -> row 12, column 2; false for anything else or a cell outside the sheet.
bool ParseCellRef(const char* p, const char* end, int& row, int& col) {
    col = 0;
    const char* q = p;
    for (; q < end && *q >= 'A' && *q <= 'Z'; ++q) {
        col = col * 26 + (*q - 'A' + 1);
        if (col > TXLSXSheet::kMaxCols) return false;
    }
    if (q == p || q == end) return false;
    row = 0;
    for (; q < end; ++q) {
        if (*q < '0' || *q > '9') return false;
        row = row * 10 + (*q - '0');
        if (row > TXLSXSheet::kMaxRows) return false;
    }
    return row >= 1 && col >= 1;
}

bool ParseRange(const QByteArray& ref, TXLSXRange& r) {
    const char* p = ref.constData();
    const char* end = p + ref.size();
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

bool ParseInt(const QByteArray& text, int64_t& v) {
    const QByteArray t = text.trimmed();
    const auto res = std::from_chars(t.constData(), t.constData() + t.size(), v);
    return res.ec == std::errc() && res.ptr == t.constData() + t.size() && !t.isEmpty();
}

bool ParseDouble(const QByteArray& text, double& v) {
    const QByteArray t = text.trimmed();
    const char* b = t.constData();
    const char* e = b + t.size();
    if (b < e && *b == '+') ++b;
    const auto res = std::from_chars(b, e, v);
    return res.ec == std::errc() && res.ptr == e && b != e && std::isfinite(v);
}

// An ISO 8601 date, date-time or time ("2021-03-14", "2021-03-14T10:30:00Z", "10:30:00") as
// days since 1899-12-30.
bool ParseIsoDateTime(const QByteArray& text, double& days) {
    QString s = QString::fromLatin1(text.trimmed());
    if (s.endsWith(QLatin1Char('Z'))) s.chop(1);
    QString datePart = s, timePart;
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
        days = EncodeDate(d.year(), d.month(), d.day());
    }
    if (!timePart.isEmpty()) {
        const QTime tm = QTime::fromString(timePart, Qt::ISODateWithMs);
        if (!tm.isValid()) return false;
        days += tm.msecsSinceStartOfDay() / 86400000.0;
    }
    return !datePart.isEmpty() || !timePart.isEmpty();
}

QString TextOf(const QByteArray& utf8) {
    QString s = QString::fromUtf8(utf8);
    return s.contains(QLatin1String("_x")) ? DecodeEscapes(s) : s;
}

// Counts what the strings of a sheet cost and fails beyond the caps.
class TStringBudget {
public:
    TStringBudget(const TXLSXLimits& limits, const TXmlReader& xml, int64_t charsHeld = 0)
        : FLimits(limits), FXml(xml), FChars(charsHeld) {}
    void Take(size_t alreadyHeld, qsizetype chars) {
        FChars += chars;
        if (alreadyHeld + 1 > FLimits.MaxStrings || FChars > FLimits.MaxStringChars)
            FXml.Fail(EXLSX_PART_TOO_LARGE, QStringLiteral("more strings than the reader keeps"));
    }

private:
    const TXLSXLimits& FLimits;
    const TXmlReader& FXml;
    int64_t FChars;
};

class TSheetReader {
public:
    TSheetReader(TXmlReader& xml, const TXfDateTable& xfDates, bool date1904,
                 TXLSXSheetBuilder& out, const TXLSXLimits& limits, int64_t sharedChars)
        : FXml(xml),
          FXfDates(xfDates),
          FDate1904(date1904),
          FOut(out),
          FSharedCount(out.StringCount()),
          FLimits(limits),
          FBudget(limits, xml, sharedChars) {}

    void Run() {
        int sheetDataDepth = -1;
        while (FXml.Read()) {
            if (FXml.Kind() == TXmlReader::nkEndElement) {
                if (FXml.Depth() == sheetDataDepth) sheetDataDepth = -1;
                continue;
            }
            if (FXml.Kind() != TXmlReader::nkElement) continue;
            if (sheetDataDepth >= 0) {
                if (FXml.NameIs("row"))
                    BeginRow();
                else if (FXml.NameIs("c"))
                    ReadCell();
            } else if (FXml.NameIs("sheetData")) {
                if (!FXml.IsEmptyElement()) sheetDataDepth = FXml.Depth();
            } else if (FXml.NameIs("mergeCell")) {
                TXLSXRange r;
                if (!ParseRange(FXml.Attribute("ref"), r))
                    FXml.Fail(EXLSX_BAD_CONTENT,
                              QStringLiteral("a merged area with a bad reference"));
                if (FOut.MergedCount() >= FLimits.MaxMergedAreas)
                    FXml.Fail(EXLSX_TOO_MANY_CELLS,
                              QStringLiteral("more merged areas than the reader keeps"));
                FOut.AddMerged(r);
            }
        }
    }

private:
    void BeginRow() {
        const QByteArray r = FXml.Attribute("r");
        int64_t row = FRow + 1;  // a row without a number follows the previous one
        if (!r.isNull() && (!ParseInt(r, row) || row < 1 || row > TXLSXSheet::kMaxRows))
            FXml.Fail(EXLSX_BAD_CONTENT, QStringLiteral("a row with a bad number: ") + r);
        if (row > TXLSXSheet::kMaxRows)
            FXml.Fail(EXLSX_BAD_CONTENT, QStringLiteral("more rows than a sheet holds"));
        FRow = int(row);
        FNextCol = 1;
    }

    void ReadCell() {
        const char* type = "n";
        QByteArray typeAttr;
        int row = FRow < 1 ? 1 : FRow;
        int col = FNextCol;
        size_t xf = 0;
        while (FXml.MoveToNextAttribute()) {
            const char* name = FXml.LocalName();
            if (name[0] == 'r' && name[1] == 0) {
                const char* v = FXml.Value();
                if (!ParseCellRef(v, v + std::strlen(v), row, col))
                    FXml.Fail(EXLSX_BAD_CONTENT, QStringLiteral("a cell with a bad reference: ") +
                                                     QString::fromUtf8(v));
            } else if (name[0] == 't' && name[1] == 0) {
                typeAttr = FXml.Value();
                type = typeAttr.constData();
            } else if (name[0] == 's' && name[1] == 0) {
                int64_t s = 0;
                if (ParseInt(FXml.Value(), s) && s >= 0) xf = size_t(s);
            }
        }
        FXml.MoveToElement();
        if (col > TXLSXSheet::kMaxCols)
            FXml.Fail(EXLSX_BAD_CONTENT, QStringLiteral("more columns than a sheet holds"));
        FRow = row;
        FNextCol = col + 1;

        QByteArray v, inlineText;
        bool hasV = false, hasInline = false;
        if (!FXml.IsEmptyElement()) {
            const int depth = FXml.Depth();
            while (FXml.Read()) {
                if (FXml.Kind() == TXmlReader::nkEndElement && FXml.Depth() == depth) break;
                if (FXml.Kind() != TXmlReader::nkElement) continue;
                if (FXml.NameIs("v")) {
                    v = FXml.ReadElementText();
                    hasV = true;
                } else if (FXml.NameIs("is")) {
                    inlineText = FXml.ReadElementText("t", "rPh");
                    hasInline = true;
                } else if (FXml.NameIs("f")) {
                    FXml.ReadElementText();  // the formula itself; its cached value is in <v>
                }
            }
        }
        Store(row, col, type, xf, hasV ? &v : nullptr, hasInline ? &inlineText : nullptr);
        if (FOut.CellCount() > FLimits.MaxCells)
            FXml.Fail(EXLSX_TOO_MANY_CELLS, QStringLiteral("more cells than the reader keeps"));
    }

    void Store(int row, int col, const char* type, size_t xf, const QByteArray* v,
               const QByteArray* inlineText) {
        const auto is = [type](const char* name) { return std::strcmp(type, name) == 0; };
        if (is("inlineStr")) {
            if (inlineText)
                AddText(row, col, TextOf(*inlineText));
            else if (v)
                AddText(row, col, TextOf(*v));
            return;
        }
        if (!v) return;  // no value (a formula without a cached result, a styled blank)
        if (is("s")) {
            int64_t index = -1;
            if (!ParseInt(*v, index) || index < 0 || index >= int64_t(FSharedCount))
                FXml.Fail(EXLSX_BAD_CONTENT,
                          QStringLiteral("a cell refers to a missing shared string: ") + *v);
            FOut.AddStringRef(row, col, uint32_t(index));
        } else if (is("str")) {
            AddText(row, col, TextOf(*v));
        } else if (is("b")) {
            const QByteArray b = v->trimmed();
            FOut.AddBoolean(row, col, b == "1" || b == "true");
        } else if (is("e")) {
            // An error value (#N/A, #DIV/0!) gives the cell no value.
        } else if (is("d")) {
            double days = 0;
            if (ParseIsoDateTime(*v, days))
                FOut.AddDate(row, col, days);
            else
                AddText(row, col, TextOf(*v));
        } else {
            double x = 0;
            if (!ParseDouble(*v, x))
                AddText(row, col, TextOf(*v));  // not a number after all: keep what it says
            else if (xf < FXfDates.size() && FXfDates[xf])
                FOut.AddDate(row, col, DateFromSerial(x, FDate1904));
            else
                FOut.AddNumber(row, col, x);
        }
    }

    void AddText(int row, int col, const QString& s) {
        if (s.isEmpty()) return;
        FBudget.Take(FOut.StringCount(), s.size());
        FOut.AddString(row, col, s);
    }

    TXmlReader& FXml;
    const TXfDateTable& FXfDates;
    const bool FDate1904;
    TXLSXSheetBuilder& FOut;
    const uint32_t FSharedCount;  // strings of the shared table; inline ones come after
    const TXLSXLimits& FLimits;
    TStringBudget FBudget;
    int FRow = 0;
    int FNextCol = 1;
};

}  // namespace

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
        if (i + 6 < n && text.at(i) == QLatin1Char('_') && text.at(i + 1) == QLatin1Char('x') &&
            text.at(i + 6) == QLatin1Char('_')) {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int h = hex(text.at(i + k));
                ok = h >= 0;
                code = code * 16 + h;
            }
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

TXLSXWorkbookInfo ReadWorkbookInfo(const TXLSXPackage& package, const TXLSXLimits& limits) {
    TXLSXWorkbookInfo info;
    // The package relationships name the workbook part; without them take the usual name.
    info.WorkbookPart = QStringLiteral("xl/workbook.xml");
    if (package.HasPart(QStringLiteral("_rels/.rels"))) {
        for (const TRelationship& rel :
             ReadRelationships(package, QStringLiteral("_rels/.rels"), QString(), limits)) {
            if (TypeIs(rel.Type, "officeDocument")) {
                info.WorkbookPart = rel.Target;
                break;
            }
        }
    }

    QStringList sheetIds;
    {
        auto stream = package.OpenPart(info.WorkbookPart, limits.MaxSmallPart);
        TXmlReader xml(*stream);
        while (xml.Read()) {
            if (xml.Kind() != TXmlReader::nkElement) continue;
            if (xml.NameIs("workbookPr")) {
                const QByteArray v = xml.Attribute("date1904").trimmed();
                info.Date1904 = v == "1" || v == "true";
            } else if (xml.NameIs("sheet")) {
                sheetIds.append(QString::fromUtf8(xml.Attribute("id")));
            }
        }
    }

    const auto rels = ReadRelationships(package, RelationshipsPartOf(info.WorkbookPart),
                                        info.WorkbookPart, limits);
    for (const TRelationship& rel : rels) {
        if (TypeIs(rel.Type, "sharedStrings") && info.SharedStringsPart.isEmpty())
            info.SharedStringsPart = rel.Target;
        else if (TypeIs(rel.Type, "styles") && info.StylesPart.isEmpty())
            info.StylesPart = rel.Target;
    }
    // The first sheet of the workbook's order that is a worksheet (not a chart sheet).
    for (const QString& id : sheetIds) {
        for (const TRelationship& rel : rels) {
            if (rel.Id == id && TypeIs(rel.Type, "worksheet")) {
                info.FirstSheetPart = rel.Target;
                return info;
            }
        }
    }
    throw EXLSXError(EXLSX_NO_SHEET, info.WorkbookPart, QStringLiteral("no worksheet"));
}

std::vector<QString> ReadSharedStrings(const TXLSXPackage& package, const QString& part,
                                       const TXLSXLimits& limits) {
    std::vector<QString> strings;
    auto stream = package.OpenPart(part, limits.MaxLargePart);
    TXmlReader xml(*stream);
    TStringBudget budget(limits, xml);
    while (xml.Read()) {
        if (xml.Kind() != TXmlReader::nkElement || !xml.NameIs("si")) continue;
        // Plain (<t>) and rich (<r><t>) text; phonetic runs (<rPh>) are not part of it.
        QString s = TextOf(xml.ReadElementText("t", "rPh"));
        budget.Take(strings.size(), s.size());
        strings.push_back(std::move(s));
    }
    return strings;
}

TXfDateTable ReadStyles(const TXLSXPackage& package, const QString& part,
                        const TXLSXLimits& limits) {
    std::vector<std::pair<int, QString>> customFormats;
    std::vector<int> xfFormatIds;
    auto stream = package.OpenPart(part, limits.MaxSmallPart);
    TXmlReader xml(*stream);
    int cellXfsDepth = -1;
    while (xml.Read()) {
        if (xml.Kind() == TXmlReader::nkEndElement) {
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
            if (!xml.IsEmptyElement()) cellXfsDepth = xml.Depth();
        } else if (cellXfsDepth >= 0 && xml.Depth() == cellXfsDepth + 1 && xml.NameIs("xf")) {
            const QByteArray id = xml.Attribute("numFmtId");
            xfFormatIds.push_back(id.isNull() ? 0 : std::atoi(id.constData()));
        }
    }
    TXfDateTable dates(xfFormatIds.size(), false);
    for (size_t i = 0; i < xfFormatIds.size(); ++i) {
        const int id = xfFormatIds[i];
        QString text;
        for (const auto& f : customFormats)
            if (f.first == id) text = f.second;
        dates[i] = IsDateFormat(id, text);
    }
    return dates;
}

TXLSXSheet ReadFirstSheet(const TXLSXPackage& package, const TXLSXLimits& limits) {
    const TXLSXWorkbookInfo info = ReadWorkbookInfo(package, limits);
    std::vector<QString> shared;
    if (!info.SharedStringsPart.isEmpty() && package.HasPart(info.SharedStringsPart))
        shared = ReadSharedStrings(package, info.SharedStringsPart, limits);
    TXfDateTable xfDates;
    if (!info.StylesPart.isEmpty() && package.HasPart(info.StylesPart))
        xfDates = ReadStyles(package, info.StylesPart, limits);

    int64_t sharedChars = 0;
    for (const QString& s : shared) sharedChars += s.size();
    TXLSXSheetBuilder builder(info.Date1904, std::move(shared));
    auto stream = package.OpenPart(info.FirstSheetPart, limits.MaxLargePart);
    TXmlReader xml(*stream);
    TSheetReader(xml, xfDates, info.Date1904, builder, limits, sharedChars).Run();
    return builder.Finish();
}

TXLSXSheet ReadFirstSheetFromFile(const QString& path, const TXLSXLimits& limits) {
    return ReadFirstSheet(*TXLSXPackage::FromFile(path), limits);
}

TXLSXSheet ReadFirstSheetFromBuffer(const QByteArray& bytes, const TXLSXLimits& limits) {
    return ReadFirstSheet(*TXLSXPackage::FromBuffer(bytes), limits);
}

}  // namespace orv::xlsx
