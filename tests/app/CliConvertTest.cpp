/*
 * Runs the command-line program through RunCli and checks its exit code, its standard output and
 * error text, and the files it leaves, for convert, read, validate and the usage paths. Books are
 * built on the fly: XmlEscaped and WriteXlsx write a one-sheet .xlsx of inline strings, HeaderRow
 * and BookRow supply its column-number row and book lines, and CliKit places a title row, the
 * header and the lines in book.xlsx next to an empty "out" folder. Exit 2 marks refused command
 * lines and failed input checks, 1 a failed conversion or unreadable book, and 0 success. Tests
 * that convert example books compare the XML bytes after dropping the file identifier.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "CliRunKit.h"
#include "common/CodePage.h"
#include "support/TestKit.h"
#include "validate/EmbeddedSchemas.h"

namespace {

using orv::test::CliRun;
using orv::test::RunCli;
using orv::test::WriteFile;

// Escapes &, < and > and turns tab, LF and CR into numeric character references, so the reader
// gets back exactly these characters instead of the ones an XML parser normalises in text. Quotes
// are left alone because the text only ever goes into element content.
QByteArray XmlEscaped(const QString& text) {
    QString out;  // made UTF-8 whole, so surrogate pairs stay pairs
    for (QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '\t':
                out += QLatin1String("&#9;");
                break;
            case '\n':
                out += QLatin1String("&#10;");
                break;
            case '\r':
                out += QLatin1String("&#13;");
                break;
            default:
                out += c;
        }
    }
    return out.toUtf8();
}

// A minimal .xlsx package: one sheet whose rows hold inline strings from column A.
bool WriteXlsx(const QString& path, const std::vector<QStringList>& rows) {
    // The sheet part is built as bytes: one <row> per entry of rows, with one inline-string cell
    // per non-empty value.
    QByteArray sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData>";
    for (size_t r = 0; r < rows.size(); ++r) {
        // Row numbers are 1-based, so rows[0] becomes r="1".
        sheet += "<row r=\"" + QByteArray::number(qulonglong(r + 1)) + "\">";
        for (int c = 0; c < rows[r].size(); ++c) {
            // Empty values get no cell at all, so the column is absent from that row, as in a
            // sheet where the cell is blank.
            if (rows[r][c].isEmpty()) continue;
            QByteArray ref;
            // Column letters are in bijective base 26: c=0 gives "A", c=25 gives "Z", and c=26
            // gives n=27, whose last letter is 'A' and then n=(27-1)/26=1 gives 'A', so "AA". A
            // 20-column book reaches "T".
            for (int n = c + 1; n > 0; n = (n - 1) / 26) ref.prepend(char('A' + (n - 1) % 26));
            // xml:space="preserve" keeps leading and trailing spaces of a value such as "1 "
            // intact.
            sheet += "<c r=\"" + ref + QByteArray::number(qulonglong(r + 1)) +
                     "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + XmlEscaped(rows[r][c]) +
                     "</t></is></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    // The five parts are the content types, the package relationship to the workbook, the workbook
    // listing one sheet, the workbook's relationship to that sheet, and the sheet itself.
    const std::pair<const char*, QByteArray> parts[] = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    int error = 0;
    // ZIP_CREATE | ZIP_TRUNCATE creates the archive or empties an existing one, so a rerun never
    // keeps old parts.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    for (const auto& part : parts) {
        // With freep 0, libzip neither copies nor frees the buffer and reads it only when
        // zip_close writes the archive. That is why the parts must outlive the loop.
        zip_source_t* src =
            zip_source_buffer(zip, part.second.constData(), zip_uint64_t(part.second.size()), 0);
        // zip_file_add takes the source only on success; on failure it stays ours to free, and
        // zip_discard drops the unwritten archive.
        if (!src || zip_file_add(zip, part.first, src, ZIP_FL_OVERWRITE) < 0) {
            if (src) zip_source_free(src);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;  // the buffers above are still alive here
}

// These are the column numbers "1" to "19" that the reader looks for in the header row; read says
// it finds no such row otherwise.
QStringList HeaderRow() {
    QStringList h;
    for (int n = 1; n <= 19; ++n) h << QString::number(n);
    return h;
}

// A book line: number, operation code, invoice, sum and tax; column 3 given.
QStringList BookRow(int no, const QString& invoice) {
    // Nineteen empty columns, indexed by column number minus one.
    QStringList r(19, QString());
    r[0] = QString::number(no);
    r[1] = "06";  // an operation that needs no seller
    r[2] = invoice;
    // Columns 14 and 15 are written with a decimal comma, as a Russian spreadsheet shows them.
    r[13] = "1200,00";
    r[14] = "200,00";
    return r;
}

// A book in its own temporary directory: row 1 is a title, row 2 the column numbers, and book
// lines start at sheet row 3.
struct CliKit {
    QTemporaryDir Dir;
    QString Book, Out;
    CliKit(const std::vector<QStringList>& lines, const QStringList& header = HeaderRow()) {
        Book = Dir.filePath("book.xlsx");
        Out = Dir.filePath("out");
        // The output folder exists before convert runs, and Files() lists only what the command
        // wrote there.
        QDir(Dir.path()).mkdir("out");
        std::vector<QStringList> rows{QStringList{QString::fromUtf8("Книга покупок")}, header};
        rows.insert(rows.end(), lines.begin(), lines.end());
        EXPECT_TRUE(WriteXlsx(Book, rows));
    }
    // Hidden files are counted too, so a leftover dot-file in the output folder would also fail an
    // emptiness check.
    QStringList Files() const { return QDir(Out).entryList(QDir::Files | QDir::Hidden); }
    // INN and KPP are always supplied; the extra options go before the book and the output folder,
    // which come last.
    QStringList Convert(QStringList extra) const {
        return QStringList{"convert", "--inn", "7701234560", "--kpp", "770101001"} + extra +
               QStringList{Book, Out};
    }
};

TEST(CliConvert, UsageErrorsExitWith2) {
    // The command lines cover missing and surplus positional arguments, an unknown option, bad
    // values of --kind, --layout and --format, --format taking "a" so that one positional is left,
    // --inn with no value, read with extra input, and an unknown command.
    const QStringList cases[] = {
        {"convert"},
        {"convert", "book.xlsx"},
        {"convert", "a", "b", "c"},
        {"convert", "--bogus", "a", "b"},
        {"convert", "--kind", "sales", "a", "b"},
        {"convert", "--layout", "2c", "a", "b"},
        {"convert", "--format", "5.04", "a", "b"},
        {"convert", "--format", "a", "b"},
        {"convert", "a", "b", "--inn"},
        {"read"},
        {"read", "a", "b"},
        {"read", "--force", "a"},
        {"frobnicate"},
    };
    for (const QStringList& args : cases) {
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.Exit, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Err.contains("usage:")) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Out.isEmpty()) << args.join(' ').toStdString();
    }
    EXPECT_EQ(RunCli({"--version"}).Out.trimmed(), ORVENDA_VERSION);
    // Help is not an error: it exits 0 and lists the convert options.
    const CliRun help = RunCli({"convert", "--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_TRUE(help.Out.contains("--total-tax"));
    EXPECT_TRUE(help.Out.contains("--verbose"));
}

TEST(CliConvert, FailedInputCheckExitsWith2) {
    CliKit kit({BookRow(1, QString::fromUtf8("1 от 05.04.2021"))});
    // --inn is left out, so the input check refuses the run before a file is written.
    const CliRun r = RunCli({"convert", "--kpp", "770101001", kit.Book, kit.Out});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8("Пожалуйста, укажите ИНН!")));
    EXPECT_TRUE(r.Out.isEmpty());
    EXPECT_TRUE(kit.Files().isEmpty());

    // The parts of the file's name: an empty or malformed code or KPP is named, nothing asked.
    const struct {
        QStringList options;
        const char* message;
    } cases[] = {
        {{"--ifns", "7701"},
         "Пожалуйста, укажите код МРИ!\r\nОн необходим для формирования имени файла"},
        {{"--mri", "7700"},
         "Пожалуйста, укажите код ИФНС!\r\nОн необходим для формирования имени файла"},
        {{"--mri", "ab77", "--ifns", "7701"},
         "Код МРИ \"ab77\" указан неверно: он должен состоять из 4 цифр!"},
        {{"--mri", "7700", "--ifns", "77012"},
         "Код ИФНС \"77012\" указан неверно: он должен состоять из 4 цифр!"},
        {{"--kpp", "7799", "--mri", "7700", "--ifns", "7701"},
         "КПП \"7799\" указан неверно: он должен состоять из 9 знаков, пятый и шестой - цифры "
         "или заглавные латинские буквы, остальные - цифры, не \"00\" в начале!"},
    };
    // Each case leaves out or misspells one part of the file name; stderr holds only that message,
    // with its CR LF, and stdout stays empty.
    for (const auto& c : cases) {
        const CliRun refused = RunCli(kit.Convert(c.options));
        EXPECT_EQ(refused.Exit, 2) << c.message;
        EXPECT_EQ(refused.Err.trimmed(), QString::fromUtf8(c.message)) << refused.Err.toStdString();
        EXPECT_TRUE(refused.Out.isEmpty()) << refused.Out.toStdString();
    }
    EXPECT_TRUE(kit.Files().isEmpty());
}

TEST(CliConvert, CleanBookIsSavedAndEveryFinalLinePrintedOnce) {
    CliKit kit({BookRow(1, QString::fromUtf8("11 от 05.04.2021")),
                BookRow(2, QString::fromUtf8("12 от 06.04.2021"))});
    // The МРИ and ИФНС codes become the second and third parts of the file name.
    const CliRun r = RunCli(kit.Convert({"--mri", "7700", "--ifns", "7701"}));
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    ASSERT_EQ(kit.Files().size(), 1);
    const QString path = QDir(kit.Out).filePath(kit.Files().first());
    // For example, 7700 and 7701 followed by INN 7701234560 and KPP 770101001 joined, then the
    // rest of the identifier.
    EXPECT_TRUE(kit.Files().first().startsWith("NO_NDS.8_7700_7701_7701234560770101001_"));
    // "Строка 4" is the last sheet row read: the two book lines sit in rows 3 and 4 under the
    // title and header.
    EXPECT_EQ(
        r.OutLines(),
        QStringList({QString::fromUtf8("Пожалуйста, подождите... чтение файла"),
                     QString::fromUtf8("Столбец 19"), QString::fromUtf8("Заполнение данными..."),
                     QString::fromUtf8("Строка 4"),
                     QString::fromUtf8("Формат файла обмена: 5.12, книга покупок (раздел 8); "
                                       "встроенная схема, составленная по открытому описанию "
                                       "формата (подтверждается только официальной схемой)."),
                     QString::fromUtf8("XML файл сохранен под именем \"%1\".").arg(path),
                     QString::fromUtf8("Выполнение завершено!")}));
    EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
}

TEST(CliConvert, DataErrorsWriteNothingUnlessForced) {
    // 31 February is no date, which is a data error in the line.
    CliKit kit({BookRow(1, QString::fromUtf8("11 от 31.02.2021"))});
    const CliRun plain = RunCli(kit.Convert({"--mri", "7700", "--ifns", "7701"}));
    EXPECT_EQ(plain.Exit, 1);
    EXPECT_TRUE(kit.Files().isEmpty());
    EXPECT_TRUE(plain.Out.contains(
        QString::fromUtf8("Во время выполнения обнаружены ошибки! XML файл не сформирован.")));

    // --force writes the file despite the data error and exits 0.
    const CliRun forced = RunCli(kit.Convert({"--mri", "7700", "--ifns", "7701", "--force"}));
    EXPECT_EQ(forced.Exit, 0);
    EXPECT_EQ(kit.Files().size(), 1);

    // A correction number that is no whole number is refused before the book is read.
    for (const char* bad : {"x", "2.", "", "1 "}) {
        const CliRun refused =
            RunCli(kit.Convert({"--mri", "7700", "--ifns", "7701", "--correction", bad}));
        EXPECT_EQ(refused.Exit, 2) << bad;
        EXPECT_TRUE(refused.Err.contains(
            QStringLiteral("--correction needs a whole number, not '%1'").arg(bad)))
            << refused.Err.toStdString();
        EXPECT_TRUE(refused.Out.isEmpty());
    }
    EXPECT_EQ(kit.Files().size(), 1);

    // So is a total tax of the purchase book that the additional sheet's total cannot take.
    for (const char* bad : {"abc", "", "1 000", "12,345"}) {
        const CliRun refused = RunCli(kit.Convert(
            {"--mri", "7700", "--ifns", "7701", "--kind", "additional", "--total-tax", bad}));
        EXPECT_EQ(refused.Exit, 2) << bad;
        EXPECT_TRUE(refused.Err.contains(QStringLiteral("--total-tax needs a number such as "
                                                        "12345.67 (no spaces, at most two "
                                                        "decimals), not '%1'")
                                             .arg(bad)))
            << refused.Err.toStdString();
        EXPECT_TRUE(refused.Out.isEmpty());
    }
    EXPECT_EQ(kit.Files().size(), 1);
    // "1000,5", with a decimal comma and one decimal, is accepted; the second file gets its own
    // name beside the first.
    const CliRun typed = RunCli(kit.Convert({"--mri", "7700", "--ifns", "7701", "--kind",
                                             "additional", "--total-tax", "1000,5", "--force"}));
    EXPECT_EQ(typed.Exit, 0) << typed.Out.toStdString();
    EXPECT_EQ(kit.Files().size(), 2);
}

// A book of the 2026 form: column 7а between 7 and 8. Its value is an error of its line and
// column in every format the program writes (the report names the version and the column);
// forced, the file of the chosen version is written without it and the check command takes it.
TEST(CliConvert, Column7aIsReportedAndTheChosenVersionWritten) {
    QStringList header = HeaderRow();
    // Inserting at index 7 puts "7а" after "7" (index 6) and shifts "8" to index 8, as in the 2026
    // form.
    header.insert(7, QString::fromUtf8("7а"));
    QStringList line = BookRow(1, QString::fromUtf8("11 от 05.01.2026"));
    line.insert(7, QString::fromUtf8("12 от 05.01.2026"));
    QStringList empty7a = BookRow(2, QString::fromUtf8("13 от 06.01.2026"));
    // An empty 7а raises nothing, which is why the report below counts one error.
    empty7a.insert(7, QString());
    CliKit kit({line, empty7a}, header);

    // "--report -" sends the JSON report to stdout, which is why stdout is parsed as JSON.
    const CliRun plain = RunCli(
        kit.Convert({"--mri", "7700", "--ifns", "7701", "--format", "5.11", "--report", "-"}));
    EXPECT_EQ(plain.Exit, 1);
    EXPECT_TRUE(kit.Files().isEmpty());
    const QJsonObject report = QJsonDocument::fromJson(plain.Out.toUtf8()).object();
    EXPECT_EQ(report.value("format").toString(), "5.11");
    EXPECT_EQ(report.value("errors").toInt(), 1);
    const QJsonObject problem = report.value("problems").toArray().at(0).toObject();
    EXPECT_EQ(problem.value("lineNo").toString(), "1");
    EXPECT_EQ(problem.value("columns").toArray(), QJsonArray({QString::fromUtf8("7а")}));
    EXPECT_EQ(problem.value("message").toString(),
              QString::fromUtf8("№1: Графа 7а (\"12 от 05.01.2026\") не предусмотрена форматом "
                                "5.11: ее значение не может быть записано в файл!"));
    // The end says why no file was made and how to have it without the column.
    EXPECT_TRUE(plain.Err.endsWith(QString::fromUtf8(
        "orvenda-cli: Графа 7а пока не может быть записана в файл: ее реквизиты в формате 5.11 "
        "не опубликованы; файл без графы 7а — с --force\n")))
        << plain.Err.toStdString();
    // Not when another error keeps the file from being made as well.
    QStringList badDate = BookRow(3, QString::fromUtf8("14 от 31.02.2026"));
    badDate.insert(7, QString());
    CliKit mixed({line, badDate}, header);
    // The invalid date on the other line also blocks the file, so the hint to use --force does not
    // appear.
    const CliRun both = RunCli(mixed.Convert({"--mri", "7700", "--ifns", "7701"}));
    EXPECT_EQ(both.Exit, 1);
    EXPECT_TRUE(both.Out.contains(QString::fromUtf8("№1: Графа 7а (")));
    EXPECT_FALSE(both.Err.contains(QString::fromUtf8("Графа 7а"))) << both.Err.toStdString();

    // Forced, the file is written in format 5.11 and the 7а value is dropped.
    const CliRun forced =
        RunCli(kit.Convert({"--mri", "7700", "--ifns", "7701", "--format", "5.11", "--force"}));
    EXPECT_EQ(forced.Exit, 0) << forced.Out.toStdString();
    ASSERT_EQ(kit.Files().size(), 1);
    const QString path = QDir(kit.Out).filePath(kit.Files().first());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The output is windows-1251 and is decoded before it is searched.
    const QString xml = orv::DecodeCodePage(file.readAll(), 1251);
    EXPECT_TRUE(xml.contains(QString::fromUtf8("ВерсФорм=\"5.11\""))) << xml.toStdString();
    // Both book lines are written; only the 7а value is lost.
    EXPECT_EQ(xml.count(QString::fromUtf8("<КнПокСтр ")), 2);
    const CliRun valid = RunCli({"validate", "--kind", "additional", path});
    EXPECT_EQ(valid.Exit, 0) << valid.Out.toStdString();

    // `read` shows the column between 7 and 8.
    const CliRun read = RunCli({"read", kit.Book});
    // Columns 7, 7а and 8 sit at indices 6 to 8: column 7 is empty, 7а holds its value and 8 is
    // empty.
    EXPECT_EQ(read.OutLines().value(0).split('\t').mid(6, 3),
              QStringList({"", QString::fromUtf8("12 от 05.01.2026"), ""}));
}

// The last check before saving says a schema error in one Russian sentence; --verbose adds
// libxml2's own text. The schema given is the embedded one with invoice numbers of at most 3
// characters.
TEST(CliConvert, VerboseAddsLibxmlTextToTheLastCheck) {
    // The invoice number "1234" has four characters, one more than the stricter schema allows.
    CliKit kit({BookRow(1, QString::fromUtf8("1234 от 05.04.2021"))});
    QByteArray schema = orv::SchemaBytes(orv::BookKind::PurchaseBook);
    // The replace below must hit something; otherwise the schema would stay as embedded and the
    // invoice would pass.
    ASSERT_TRUE(schema.contains("<xs:maxLength value=\"1000\"/>"));
    schema.replace("<xs:maxLength value=\"1000\"/>", "<xs:maxLength value=\"3\"/>");
    const QString strict = kit.Dir.filePath("strict.xsd");
    ASSERT_TRUE(WriteFile(strict, schema));
    const QString sentence = QString::fromUtf8(
        "№1: Файл XML не прошел проверку по схеме: Атрибут \"НомСчФПрод\" (номер "
        "счета-фактуры продавца) элемента \"КнПокСтр\" (строка книги покупок) содержит "
        "\"1234\" (4 знака); требуется не более 3 знаков.");
    for (const bool verbose : {false, true}) {
        QStringList options{"--mri", "7700", "--ifns", "7701", "--schema", strict};
        if (verbose) options << "--verbose";
        const CliRun r = RunCli(kit.Convert(options));
        EXPECT_EQ(r.Exit, 1) << r.Out.toStdString();
        EXPECT_TRUE(kit.Files().isEmpty());
        // The sentence must appear on exactly one stdout line in both runs.
        const QStringList found = r.OutLines().filter(sentence);
        ASSERT_EQ(found.size(), 1) << r.Out.toStdString();
        // The libxml2 facet text appears only with --verbose.
        EXPECT_EQ(found[0].contains("[facet 'maxLength']"), verbose) << found[0].toStdString();
        if (!verbose) {
            // Without --verbose, nothing follows the Russian sentence on its line.
            EXPECT_TRUE(found[0].endsWith(sentence)) << found[0].toStdString();
        }
    }
}

TEST(CliConvert, UnreadableWorkbookExitsWith1) {
    QTemporaryDir dir;
    const QString book = dir.filePath("book.xls");
    ASSERT_TRUE(WriteFile(book, "this is not a workbook"));
    // On stderr the message keeps its CR LF.
    const QString openMessage = QString::fromUtf8(
                                    "Невозможно открыть файл \"%1\".\r\nФайл не является "
                                    "книгой (.xls, .xlsx, .ods).")
                                    .arg(book);
    const CliRun convert = RunCli(
        {"convert", "--inn", "770123456703", "--mri", "7700", "--ifns", "7701", book, dir.path()});
    EXPECT_EQ(convert.Exit, 1);
    EXPECT_TRUE(convert.Err.contains(openMessage));
    // The cause alone: no line that the book was not found in a file that was never opened.
    EXPECT_EQ(convert.OutLines(), QStringList({QString(openMessage).replace("\r\n", " ")}));

    const CliRun read = RunCli({"read", book});
    EXPECT_EQ(read.Exit, 1);
    EXPECT_TRUE(read.Out.isEmpty());
    EXPECT_TRUE(read.Err.contains(openMessage));
}

// The example book saved as .ods converts to the file its .xlsx twin gives: the same bytes but
// for the file's identity (GUID) and today's date in it.
TEST(CliConvert, OdsBookGivesTheXmlOfItsXlsxTwin) {
    QTemporaryDir dir;
    QByteArray xml[2];
    const char* books[] = {"purchase-book.ods", "purchase-book.xlsx"};
    for (int k = 0; k < 2; ++k) {
        const QString out = dir.filePath(QString::number(k));
        ASSERT_TRUE(QDir().mkpath(out));
        const CliRun r = RunCli({"convert", "--inn", "7799000005", "--kpp", "779901001", "--mri",
                                 "7700", "--ifns", "7701",
                                 QStringLiteral(ORVENDA_FIXTURES_DIR "/../../examples/") +
                                     QString::fromLatin1(books[k]),
                                 out});
        ASSERT_EQ(r.Exit, 0) << books[k] << r.Out.toStdString();
        const QStringList files = QDir(out).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        QFile f(QDir(out).filePath(files.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        xml[k] = f.readAll();
        // ИдФайл="NO_NDS.8_..._<date>_<GUID>" (windows-1251): the identity, dropped.
        const qsizetype at = xml[k].indexOf("\"NO_NDS.8_");
        ASSERT_GT(at, 0);
        // The identifier is removed from its opening quote up to, but not including, its closing
        // quote, taking the GUID and date with it.
        xml[k].remove(at, xml[k].indexOf('"', at + 1) - at);
    }
    // More than ten line elements ensure the comparison is not between two nearly empty files.
    EXPECT_GT(xml[0].count("<\xCA\xED\xCF\xEE\xEA\xD1\xF2\xF0"), 10);  // <КнПокСтр, per line
    EXPECT_EQ(xml[0], xml[1]);
}

// A book of the other party layout gets one line naming the option to give, before the lines'
// problems; a book of the chosen layout none.
TEST(CliConvert, BookOfTheOtherLayoutIsNamedOnce) {
    QTemporaryDir dir;
    const QString hint1C = QString::fromUtf8(
        "Похоже, книга в формате 1С (номер и дата документа в двух соседних ячейках, а не через "
        "\"от\"): укажите --layout 1c.");
    const QString hintGeneral = QString::fromUtf8(
        "Похоже, книга в общем формате (номер и дата документа в одной ячейке через \"от\"): "
        "укажите --layout separate.");
    const struct {
        const char* Book;
        const char* Layout;
        QString Hint;  // empty: none
    } cases[] = {
        {"purchase-book-1c.xls", "separate", hint1C}, {"purchase-book.xls", "1c", hintGeneral},
        {"purchase-book.xlsx", "1c", hintGeneral},    {"purchase-book-1c.xls", "1c", QString()},
        {"purchase-book.xls", "separate", QString()},
    };
    // A book of the wrong layout yields the hint and exit 1; the right layout yields exit 0 and no
    // hint.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Book) + " " + c.Layout);
        const CliRun r = RunCli(
            {"convert", "--inn", "7799000005", "--kpp", "779901001", "--mri", "7700", "--ifns",
             "7701", "--layout", c.Layout,
             QStringLiteral(ORVENDA_FIXTURES_DIR "/../../examples/") + QString::fromLatin1(c.Book),
             dir.path()});
        const QStringList lines = r.OutLines();
        const QStringList hints = lines.filter(QString::fromUtf8("Похоже, книга"));
        if (c.Hint.isEmpty()) {
            EXPECT_EQ(r.Exit, 0) << r.Out.toStdString();
            EXPECT_TRUE(hints.isEmpty()) << hints.join("\n").toStdString();
            continue;
        }
        EXPECT_EQ(r.Exit, 1);
        EXPECT_EQ(hints, QStringList{c.Hint});
        // It comes first, before the lines' problems it explains.
        const qsizetype at = lines.indexOf(c.Hint);
        ASSERT_GT(at, 0);
        // No line numbered "№…" may come before the hint.
        EXPECT_TRUE(lines.mid(0, at).filter(QRegularExpression(QStringLiteral("^№"))).isEmpty())
            << lines.mid(0, at).join("\n").toStdString();
        ASSERT_GT(lines.size(), at + 1);
        // The next line is the first line problem the hint explains.
        EXPECT_TRUE(lines[at + 1].startsWith(QString::fromUtf8("№")))
            << lines[at + 1].toStdString();
        // The run still ends with the refusal line and the final line.
        EXPECT_EQ(lines.mid(lines.size() - 2),
                  (QStringList{QString::fromUtf8("Во время выполнения обнаружены ошибки! XML "
                                                 "файл не сформирован."),
                               QString::fromUtf8("Выполнение завершено!")}));
    }
}

// Books that a spreadsheet application saved with a line lost below a gap, a line without its
// number, or a column whose number is not recognised: each is refused with the row or the
// column named (the gap and the unnumbered line also when forced); the totals row and the
// signatures are no lines.
TEST(CliConvert, NoBookLineIsLostWithoutAWord) {
    const QString gap = QString::fromUtf8(
        "В исходном файле имеется разрыв в нумерации графы \"№ п/п\" после строки 12. "
        "Исправьте, пожалуйста и запустите формирование заново.");
    const struct {
        const char* Book;
        const char* Layout;
        const char* Force;
        int Exit;
        QString Line;  // the line the log must hold
    } cases[] = {
        {"empty-row.ods", "separate", "", 1, gap},
        {"empty-row.ods", "separate", "--force", 1, gap},
        {"cleared-number-1c.xlsx", "1c", "--force", 1,
         QString::fromUtf8("Строка листа 10: есть данные строки книги, но нет номера по порядку "
                           "(графа 1)")},
        {"totals-signatures.xls", "separate", "", 0, QString::fromUtf8("Выполнение завершено!")},
        {"inserted-column.xlsx", "separate", "", 1,
         QString::fromUtf8("Столбец H листа: есть значения, но номер графы не распознан (в "
                           "строке номеров граф: \"7б\")")},
    };
    // Each case gets its own output folder, so the file count below concerns only this run.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Book) + " " + c.Force);
        QTemporaryDir dir;
        QStringList args{"convert", "--inn",  "7799000005", "--kpp",    "779901001", "--mri",
                         "7700",    "--ifns", "7701",       "--layout", c.Layout};
        // An empty Force string adds no argument.
        if (*c.Force) args << c.Force;
        args << QStringLiteral(ORVENDA_FIXTURES_DIR "/book-end/") + QString::fromLatin1(c.Book)
             << dir.path();
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.Exit, c.Exit) << r.Out.toStdString();
        EXPECT_TRUE(r.OutLines().contains(c.Line)) << r.Out.toStdString();
        // A file is written only when the run exits 0.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), c.Exit == 0 ? 1 : 0);
    }
}

// The reader and its rules follow the file's content: the example .xls in a folder whose name
// holds ".ods" (or ".xlsx") reads and converts exactly as in a plain folder.
TEST(CliConvert, AFolderNamedLikeAnotherFormatChangesNothing) {
    QTemporaryDir dir;
    const QString example =
        QStringLiteral(ORVENDA_FIXTURES_DIR "/../../examples/purchase-book.xls");
    QStringList reads;
    QList<QByteArray> xml;
    // Folder names that carry other formats' extensions, whose content is still the same .xls.
    for (const char* folder : {"plain", "книги.ods", "x.xlsx"}) {
        SCOPED_TRACE(folder);
        const QString in = dir.filePath(QString::fromUtf8(folder));
        const QString out = dir.filePath(QString::fromUtf8(folder) + "-out");
        ASSERT_TRUE(QDir().mkpath(in) && QDir().mkpath(out));
        const QString book = in + "/purchase-book.xls";
        ASSERT_TRUE(QFile::copy(example, book));
        const CliRun read = RunCli({"read", book});
        ASSERT_EQ(read.Exit, 0);
        reads << read.Out;
        const CliRun r = RunCli({"convert", "--inn", "7799000005", "--kpp", "779901001", "--mri",
                                 "7700", "--ifns", "7701", book, out});
        ASSERT_EQ(r.Exit, 0) << r.Out.toStdString();
        const QStringList files = QDir(out).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        QFile f(QDir(out).filePath(files.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf("\"NO_NDS.8_");  // the file's identity, dropped
        ASSERT_GT(at, 0);
        bytes.remove(at, bytes.indexOf('"', at + 1) - at);
        xml << bytes;
    }
    // The read output and the converted bytes must match the plain folder's.
    EXPECT_EQ(reads[1], reads[0]);
    EXPECT_EQ(reads[2], reads[0]);
    EXPECT_EQ(xml[1], xml[0]);
    EXPECT_EQ(xml[2], xml[0]);
}

TEST(CliRead, PrintsOneEscapedLinePerBookLine) {
    // A tab in column 3.
    QStringList first = BookRow(1, "a\tb");
    first[6] = "x\ny";
    first[8] = QString::fromUtf8("C:\\Папка\\");
    first[9] = QString::fromUtf8("r\rs №5");  // "№": three UTF-8 bytes from one windows-1251 byte
    first[16] = QString::fromUtf8("😀\ta\\b");  // a surrogate pair takes another way
    CliKit kit({first, BookRow(2, "")});
    const CliRun r = RunCli({"read", kit.Book});
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    // Read escapes tab, LF and CR as \t, \n and \r, and a backslash as \\; other characters, "№"
    // and the emoji included, pass through unchanged.
    QStringList expected1(19, QString());
    expected1[0] = "1";
    expected1[1] = "06";
    expected1[2] = "a\\tb";
    expected1[6] = "x\\ny";
    expected1[8] = QString::fromUtf8("C:\\\\Папка\\\\");
    expected1[9] = QString::fromUtf8("r\\rs №5");
    expected1[16] = QString::fromUtf8("😀\\ta\\\\b");
    expected1[13] = "1200,00";
    expected1[14] = "200,00";
    QStringList expected2 = BookRow(2, "");
    // One tab-joined line per book line, each ending in '\n'; the second line's empty invoice
    // prints as an empty column 3.
    EXPECT_EQ(r.Out, expected1.join('\t') + '\n' + expected2.join('\t') + '\n');
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8("Строка 4")));
    EXPECT_FALSE(r.Err.contains(QString::fromUtf8("Строка 3")));  // replaced lines print once
}

TEST(CliRead, BookWithoutLinesExitsWith1) {
    CliKit kit({});
    // A book with a header but no lines is read with --layout 1c; it exits 1 and prints nothing to
    // stdout.
    const CliRun r = RunCli({"read", "--layout", "1c", kit.Book});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Out.isEmpty());
}

}  // namespace
