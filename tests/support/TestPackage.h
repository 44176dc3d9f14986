/*
 * Builds small .xlsx workbooks in memory for reader tests. BookParts turns a TBook's inner XML
 * into a map from part path to whole part text. It adds the shared strings and styles parts, and
 * their relationships, only when their fields are non-empty. ZipParts writes such a map through
 * libzip into a temporary file and returns that file's bytes, and MakeBook chains the two. An
 * empty byte array means the archive could not be made.
 */
#pragma once
// Builds small .xlsx packages in memory for reader tests: the parts are given as XML texts.
#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <string>

namespace orv::xlsx::test {

using TParts = std::map<std::string, std::string>;

// A zip holding the parts (deflated), as bytes.
inline QByteArray ZipParts(const TParts& parts) {
    // libzip writes the archive to disk only at zip_close. The file is read back before `dir` goes
    // out of scope and removes it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // Failing to open or close the archive yields an empty array, which callers can test with
    // isEmpty().
    if (!z) return {};
    for (const auto& [name, text] : parts) {
        // With freep 0 the source does not own the text, and it reads the text when zip_close
        // writes the archive. `parts` is held by reference throughout, so each text lives until
        // then.
        zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(z) != 0) return {};
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline const char* kNs =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
inline const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" +
           target + "\"/>";
}

inline std::string Rels(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           body + "</Relationships>";
}

// What a one-sheet workbook is made of; the fields are the inner XML of each part.
struct TBook {
    std::string SheetData;    // <row>...</row>...
    std::string AfterData;    // e.g. <mergeCells>...</mergeCells>
    std::string SharedItems;  // <si>...</si>...; no sharedStrings part when empty
    std::string NumFmts;      // <numFmt .../>...
    std::string CellXfs;      // <xf .../>...; no styles part when empty
    std::string WorkbookPr;   // e.g. date1904="1"
    std::string WorkbookExt;  // the workbook's <extLst> contents, after the sheets
};

inline TParts BookParts(const TBook& b) {
    TParts p;
    p["[Content_Types].xml"] =
        "<?xml version=\"1.0\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
    p["_rels/.rels"] = Rels(Rel("rId1", "officeDocument", "xl/workbook.xml"));
    // WorkbookPr is pasted in as raw attributes; left empty, it gives a bare <workbookPr />
    // element.
    p["xl/workbook.xml"] =
        std::string("<?xml version=\"1.0\"?><workbook ") + kNs + "><workbookPr " + b.WorkbookPr +
        "/><sheets><sheet name=\"Лист1\" sheetId=\"1\" "
        "r:id=\"rId1\"/></sheets>" +
        (b.WorkbookExt.empty() ? std::string() : "<extLst>" + b.WorkbookExt + "</extLst>") +
        "</workbook>";
    // The ids are fixed: rId1 is the sheet, rId2 the shared strings and rId3 the styles. Each id
    // appears at most once because each part is added at most once.
    std::string rels = Rel("rId1", "worksheet", "worksheets/sheet1.xml");
    if (!b.SharedItems.empty()) {
        rels += Rel("rId2", "sharedStrings", "sharedStrings.xml");
        p["xl/sharedStrings.xml"] =
            std::string("<?xml version=\"1.0\"?><sst ") + kNs + ">" + b.SharedItems + "</sst>";
    }
    // The styles part always carries one cellStyleXfs entry. NumFmts goes inside <numFmts> even
    // when it is empty.
    if (!b.CellXfs.empty()) {
        rels += Rel("rId3", "styles", "styles.xml");
        p["xl/styles.xml"] = std::string("<?xml version=\"1.0\"?><styleSheet ") + kNs +
                             "><numFmts>" + b.NumFmts +
                             "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
                             "<cellXfs>" +
                             b.CellXfs + "</cellXfs></styleSheet>";
    }
    p["xl/_rels/workbook.xml.rels"] = Rels(rels);
    // AfterData follows </sheetData>, so elements such as mergeCells come after the rows, in the
    // order the worksheet schema expects.
    p["xl/worksheets/sheet1.xml"] = std::string("<?xml version=\"1.0\"?><worksheet ") + kNs +
                                    "><sheetData>" + b.SheetData + "</sheetData>" + b.AfterData +
                                    "</worksheet>";
    return p;
}

inline QByteArray MakeBook(const TBook& b) { return ZipParts(BookParts(b)); }

}  // namespace orv::xlsx::test
