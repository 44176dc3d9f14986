#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "convert/ConvertCommand.h"
#include "common/CodePage.h"
#include "support/GridSheet.h"
#include "support/ReadKit.h"

namespace orv::test {

// One book line: the texts of book columns 1..19; unset columns are empty.
struct BookLine {
    QStringList Texts = QStringList(19, QString());
    BookLine& Set(int column, const QString& text) {
        Texts[column - 1] = text;
        return *this;
    }
};

// A line that every check passes: invoice number and date, operation code, sum and tax. The
// code 06 is one that needs no seller, so the line is complete without column 10.
inline BookLine CleanLine(int no) {
    return BookLine()
        .Set(1, QString::number(no))
        .Set(2, "06")
        .Set(3, QString::fromUtf8("%1 от 05.04.2021").arg(100 + no))
        .Set(14, "1200,00")
        .Set(15, "200,00");
}

// A line with one error: an invoice date that is no date.
inline BookLine BadDateLine(int no) {
    return CleanLine(no).Set(3, QString::fromUtf8("%1 от 31.02.2021").arg(100 + no));
}

// A run's surroundings: the reader's kit with settings that pass the input checks, a temporary
// destination folder, and a source file that exists (its content is never read: the sheet
// comes from `Sheet` through the opener).
struct RunKit : ReadKit {
    QTemporaryDir Dir;
    GridSheet Sheet = GridSheet::Native();
    int Opens = 0;
    std::vector<ConvertPage> Pages;
    ConvertContext Context{
        Settings,
        Table,
        Log,
        Prompts,
        Bar,
        Regional,
        [this](ConvertPage p) { Pages.push_back(p); },
        [this](const QString&, bool, const RegionalSettings&, const ReadProgress&) {
            ++Opens;
            return std::unique_ptr<SheetSource>(new GridSheet(Sheet));
        }};

    RunKit() {
        QDir(Dir.path()).mkdir("out");
        WriteFile(Dir.filePath("book.xls"), "not read");
        Settings.CompanyInn = "7701234560";
        Settings.CompanyKpp = "770101001";
        Settings.MriCode = "7700";
        Settings.IfnsCode = "7701";
        Settings.SourcePath = Dir.filePath("book.xls");
        Settings.DestinationFolder = Dir.filePath("out");
    }

    // The sheet holds a header in row 0 and the lines below it.
    void SetBook(const std::vector<BookLine>& lines) {
        Sheet.Header(0, 0);
        for (size_t i = 0; i < lines.size(); ++i) Sheet.Line(int(i) + 1, 0, lines[i].Texts);
    }
    // The table holds the lines as the reader would leave them.
    void FillTable(const std::vector<BookLine>& lines) {
        InitXMLFields(Table);
        for (const BookLine& line : lines)
            for (int k = 0; k < 19; ++k) Table.Column(k + 1).StrValues.append(line.Texts[k]);
    }

    QStringList OutputFiles() const {
        return QDir(Settings.DestinationFolder).entryList(QDir::Files | QDir::Hidden);
    }
    // The saved document, decoded from windows-1251.
    static QString ReadXml(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QString();
        return DecodeCodePage(f.readAll(), 1251);
    }
};

}  // namespace orv::test
