/*
 * Collects the workbook's SUPBOOK, EXTERNSHEET, EXTERNNAME and NAME records in the order they are
 * read, and answers name and sheet lookups for formula text. An EXTERNSHEET entry (ixti) points at
 * a SUPBOOK by index and at sheet indices within it. SheetPrefix and ExternNameText follow that
 * chain, using the local sheet names when the book is the workbook itself. EXTERNNAME attaches to
 * the SUPBOOK read last, so records must arrive in file order. Every NAME record adds one entry,
 * parsed or not, so name index n is FNames[n - 1].
 */
#include "xls/XLSLinkTable.h"

#include "xls/XLSError.h"
#include "xls/XLSText.h"

namespace orv::xls {

namespace {

constexpr uint16_t kSupBookSelf = 0x0401;   // cch marker of the workbook's own SUPBOOK
constexpr uint16_t kSupBookAddIn = 0x3A01;  // cch marker of the add-in functions SUPBOOK
constexpr uint16_t kNameBuiltIn = 0x0020;

// Never returns; every malformed link record ends here.
[[noreturn]] void Invalid() { throw EXLSError::Create(EXLS_INVALIDLINKTABLE); }

// Encoded file paths of SUPBOOK records start with a control character and use further
// control characters for separators; give them back as an ordinary path.
QString DecodeVirtualPath(const QString& raw) {
    QString out;
    int i = 0;
    // One leading 0x01 is dropped, so the sequence 0x01, 'd', 0x03, "a.xls" gives "d\a.xls".
    if (!raw.isEmpty() && raw[0].unicode() == 0x01) i = 1;
    for (; i < raw.size(); ++i) {
        const char16_t u = raw[i].unicode();
        if (u == 0x01 && i + 1 < raw.size()) {  // drive letter follows
            out += raw[++i];
            out += QStringLiteral(":\\");
        } else if (u == 0x02 || u == 0x03) {
            out += QLatin1Char('\\');
        } else if (u == 0x04) {
            out += QStringLiteral("..\\");
        } else if (u == 0x05 || u == 0x06 || u == 0x08) {
            // URL, start-up folder and alternative start-up markers
        } else {
            out += raw[i];
        }
    }
    return out;
}

}  // namespace

void TXLSLinkTable::Clear() {
    FSupBooks.clear();
    FExternSheets.clear();
    FNames.clear();
    FLocalSheets.clear();
}

// Keeps the SUPBOOK and EXTERNSHEET entries and clears only the names and the local sheet names.
void TXLSLinkTable::ClearLocalDocument() {
    FNames.clear();
    FLocalSheets.clear();
}

void TXLSLinkTable::AddLocalSheetName(const QString& name) { FLocalSheets.append(name); }

void TXLSLinkTable::AddSupBook(TByteCursor data, int codePage) {
    TXLSSupBook book;
    try {
        const uint16_t ctab = data.U16();
        const uint16_t cch = data.U16();
        // The cch field doubles as a marker: for either marker value no path or sheet list is
        // read.
        if (cch == kSupBookSelf) {
            book.Kind = TXLSSupBook::sbSelf;
        } else if (cch == kSupBookAddIn) {
            book.Kind = TXLSSupBook::sbAddIn;
        } else {
            book.Kind = TXLSSupBook::sbExternal;
            book.Path = DecodeVirtualPath(ReadXLChars(data, cch, codePage));
            // Stops after ctab names or at the end of the record, whichever comes first, so a
            // short list raises no error.
            for (uint16_t i = 0; i < ctab && !data.AtEnd(); ++i)
                book.Sheets.append(ReadXLString(data, codePage));
        }
    } catch (const ECursorShort&) {
        Invalid();
    }
    FSupBooks.push_back(std::move(book));
}

void TXLSLinkTable::AddExternSheet(TByteCursor data) {
    // A record shorter than two bytes adds nothing and raises no error.
    if (data.Remaining() < 2) return;
    const uint16_t count = data.U16();
    // The count is checked against the remaining bytes, 6 per entry, before any entry is added, so
    // a short record adds none; size_t keeps count * 6 from wrapping.
    if (data.Remaining() < size_t(count) * 6) Invalid();
    for (uint16_t i = 0; i < count; ++i) {
        TXLSExternSheet x;
        x.SupBook = data.U16();
        x.FirstSheet = data.U16();
        x.LastSheet = data.U16();
        FExternSheets.push_back(x);
    }
}

void TXLSLinkTable::AddExternName(TByteCursor data, int codePage) {
    // An EXTERNNAME attaches to the SUPBOOK before it, so one that arrives with no SUPBOOK is
    // refused.
    if (FSupBooks.empty()) Invalid();
    QString name;
    try {
        data.Skip(2 + 4);  // option flags, then the name's sheet index or reserved bytes
        name = ReadShortXLString(data, codePage);
    } catch (const ECursorShort&) {
        Invalid();
    }
    FSupBooks.back().ExternNames.append(name);
}

void TXLSLinkTable::AddName(TByteCursor data, int codePage) {
    TXLSDefinedName def;
    try {
        def.Options = data.U16();
        // A name with any other option bits is pushed unparsed, with Parsed false, so later
        // indices stay aligned; NameText then returns false for it.
        if (def.Options != 0 && def.Options != kNameBuiltIn) {
            FNames.push_back(std::move(def));
            return;
        }
        data.Skip(1);  // keyboard shortcut
        const uint8_t cch = data.U8();
        const uint16_t cce = data.U16();
        data.Skip(2);
        const uint16_t itab = data.U16();
        data.Skip(4);  // lengths of menu, description, help and status texts
        const QString name = ReadXLChars(data, cch, codePage);
        // The token length is cut to what the record holds instead of failing.
        def.Tokens = data.Bytes(std::min<size_t>(cce, data.Remaining()));
        if (def.Options & kNameBuiltIn) {
            // A built-in name keeps its first character as the code for BuiltInNameText; an empty
            // name gets binNone.
            def.BuiltIn = name.isEmpty() ? binNone : int(name[0].unicode());
        } else {
            def.Name = name;
        }
        def.Parsed = true;
        // itab is one-based. With 0, SheetIndex starts at 0 and the first reference into the
        // workbook itself below may set it.
        def.SheetIndex = itab > 0 ? itab - 1 : 0;

        // The rectangles: the 3-D references and areas of the name's formula.
        TByteCursor t(def.Tokens);
        bool haveSheet = itab > 0;
        while (!t.AtEnd()) {
            const uint8_t ptg = t.U8();
            // Bytes from 0x20 up are folded onto one base by keeping the low five bits and setting
            // 0x20, so 0x5A and 0x7A both become 0x3A.
            const uint8_t base = ptg < 0x20 ? ptg : uint8_t((ptg & 0x1F) | 0x20);
            if (base == 0x3A || base == 0x3B) {
                const uint16_t ixti = t.U16();
                if (ixti >= FExternSheets.size()) Invalid();
                TXLSNameRect r;
                r.Sheet = FExternSheets[ixti].FirstSheet;
                if (base == 0x3A) {
                    r.RowFrom = r.RowTo = t.U16();
                    // Columns are stored in 16-bit fields; only the low byte is kept as the
                    // column.
                    r.ColFrom = r.ColTo = uint8_t(t.U16() & 0xFF);
                } else {
                    r.RowFrom = t.U16();
                    r.RowTo = t.U16();
                    r.ColFrom = uint8_t(t.U16() & 0xFF);
                    r.ColTo = uint8_t(t.U16() & 0xFF);
                }
                // Without itab, the sheet of the first reference into the workbook itself becomes
                // the name's sheet; values of 0xFFFE and above are not taken as a sheet.
                if (!haveSheet) {
                    const TXLSSupBook* book = SupBookOf(ixti);
                    if (book && book->Kind == TXLSSupBook::sbSelf && r.Sheet < 0xFFFE) {
                        def.SheetIndex = r.Sheet;
                        haveSheet = true;
                    }
                }
                def.Rects.push_back(r);
            } else if (base == 0x3C || base == 0x3D) {  // references to deleted cells
                const uint16_t ixti = t.U16();
                if (ixti >= FExternSheets.size()) Invalid();
                // The index is checked, then the fixed body is skipped; no rectangle is added.
                t.Skip(base == 0x3C ? 4 : 8);
            } else if (ptg == 0x10 || ptg == 0x11 || ptg == 0x15) {
                // union, range and parentheses join the rectangles
            } else if (base == 0x29) {
                // These tokens have fixed bodies (2 bytes for 0x29, 6 for 0x26 to 0x28) and add no
                // rectangle.
                t.Skip(2);
            } else if (base == 0x26 || base == 0x27 || base == 0x28) {
                t.Skip(6);
            } else {
                break;  // anything else names no rectangle
            }
        }
    } catch (const ECursorShort&) {
        // a NAME cut short keeps what was read
    }
    // The name is pushed even when the record was cut short, so later indices stay aligned.
    FNames.push_back(std::move(def));
}

const TXLSSupBook* TXLSLinkTable::SupBookOf(int ixti) const {
    // Both steps, from ixti to entry and from entry to book, are bounds-checked, and a failed
    // check gives null.
    if (ixti < 0 || size_t(ixti) >= FExternSheets.size()) return nullptr;
    const uint16_t book = FExternSheets[size_t(ixti)].SupBook;
    if (book >= FSupBooks.size()) return nullptr;
    return &FSupBooks[book];
}

QString TXLSLinkTable::QuoteSheetName(const QString& name) {
    // A name stays bare only when it is non-empty, does not start with a digit, and has only
    // letters, digits, '_' and '.'. Otherwise it is quoted with inner quotes doubled, so "My
    // Sheet" gives 'My Sheet' and "O'k" gives 'O''k'.
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (QChar ch : name)
        if (!(ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('.')))
            plain = false;
    if (plain) return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool TXLSLinkTable::SheetPrefix(int ixti, QString& prefix) const {
    if (ixti < 0 || size_t(ixti) >= FExternSheets.size()) return false;
    const TXLSExternSheet& x = FExternSheets[size_t(ixti)];
    const TXLSSupBook* book = SupBookOf(ixti);
    auto sheetName = [&](uint16_t i, QString& out) -> bool {
        // 0xFFFF names no sheet, so a first sheet of 0xFFFF yields "#REF!" below.
        if (i == 0xFFFF) return false;
        const QStringList& names =
            (!book || book->Kind == TXLSSupBook::sbSelf) ? FLocalSheets : book->Sheets;
        if (i >= names.size()) return false;
        out = names[i];
        return true;
    };
    // An external book with a first sheet of 0xFFFE gets only the bracketed path, with no sheet
    // name.
    if (book && book->Kind == TXLSSupBook::sbExternal && x.FirstSheet == 0xFFFE) {
        prefix = QLatin1Char('[') + book->Path + QStringLiteral("]!");
        return true;
    }
    QString first, last;
    // An unknown first sheet gives "#REF!" and success, while an unknown last sheet makes the call
    // fail.
    if (!sheetName(x.FirstSheet, first)) {
        prefix = QStringLiteral("#REF!");
        return true;
    }
    QString body = first;
    if (x.LastSheet != x.FirstSheet) {
        if (!sheetName(x.LastSheet, last)) return false;
        body += QLatin1Char(':') + last;
    }
    if (book && book->Kind == TXLSSupBook::sbExternal)
        body = QLatin1Char('[') + book->Path + QLatin1Char(']') + body;
    // Quoting covers the bracketed path and the sheet range together: book "C:\a.xls" with sheet
    // "S1" gives '[C:\a.xls]S1'!, because brackets are not plain characters.
    prefix = QuoteSheetName(body) + QLatin1Char('!');
    return true;
}

QString TXLSLinkTable::BuiltInNameText(int code) {
    static const char* const kNames[] = {
        "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",        "Database",
        "Criteria",         "Print_Area",      "Print_Titles", "Recorder",       "Data_Form",
        "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase"};
    // A code outside the table gives an empty string, which NameText reports as failure.
    if (code < 0 || code >= int(sizeof kNames / sizeof kNames[0])) return QString();
    return QString::fromLatin1(kNames[code]);
}

bool TXLSLinkTable::NameText(int index, QString& text) const {
    // index is one-based, so 1 is the first NAME record.
    if (index < 1 || size_t(index) > FNames.size()) return false;
    const TXLSDefinedName& n = FNames[size_t(index) - 1];
    if (!n.Parsed) return false;
    text = n.BuiltIn != binNone ? BuiltInNameText(n.BuiltIn) : n.Name;
    return !text.isEmpty();
}

bool TXLSLinkTable::ExternNameText(int ixti, int index, QString& text) const {
    const TXLSSupBook* book = SupBookOf(ixti);
    if (!book) return false;
    // A reference into the workbook itself reads its name from the defined names, not from an
    // extern-name list.
    if (book->Kind == TXLSSupBook::sbSelf) return NameText(index, text);
    if (index < 1 || index > book->ExternNames.size()) return false;
    text = book->ExternNames[index - 1];
    if (book->Kind == TXLSSupBook::sbExternal) {
        QString prefix;
        // An external name gets the sheet prefix when one can be built; otherwise the bare name is
        // returned.
        if (SheetPrefix(ixti, prefix)) text = prefix + text;
    }
    return true;
}

}  // namespace orv::xls
