// One verdict: random but realistic books, with typical mistakes mixed in at a low rate, are
// converted as a user would convert them. Whenever the converter saves a file without forced
// output, the check command accepts it; whenever it refuses, every problem it lists names a
// book line. Forced output never writes a character XML 1.0 cannot carry.
//
// ORVENDA_PROPERTY_BOOKS sets the number of books (default 200), ORVENDA_PROPERTY_SEED the first
// seed; with ORVENDA_PROPERTY_XLS=1 every book is also saved as .xls by LibreOffice (when
// `soffice` is on the PATH) and read by the native reader; ORVENDA_PROPERTY_DEBUG prints the
// log of every book without faults that was refused. scripts/property-books runs large counts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <random>

#include "support/ConvertTestKit.h"
#include "convert/CheckCommand.h"
#include "book/FieldChecks.h"
#include "support/TestPackage.h"

namespace orv {
namespace {

using Rng = std::mt19937;

// Both ends are included, so Pick(rng, 1, 9) can return 1 or 9.
int Pick(Rng& rng, int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }
// Returns true with probability p, so Chance(rng, 0) never holds and Chance(rng, 1) always does.
bool Chance(Rng& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

// A valid INN of 10 or 12 digits that does not start with "00".
QString MakeInn(Rng& rng, int length) {
    // If no check digit completes the random prefix, the loop starts over with a new prefix.
    for (;;) {
        QString s;
        // The prefix is 9 digits for a 10-digit INN and 10 for a 12-digit one, and its first digit
        // is 1 to 9. So a generated INN never starts with "0", let alone "00".
        for (int i = 0; i < length - (length == 10 ? 1 : 2); ++i)
            s += QChar('0' + (i == 0 ? Pick(rng, 1, 9) : Pick(rng, 0, 9)));
        // Tries every last digit, and for 12 digits every last pair, until InnCheckDigitsOk
        // accepts; for 10 digits the inner loop runs once with e unused.
        for (int d = 0; d < 10; ++d)
            for (int e = 0; e < (length == 12 ? 10 : 1); ++e) {
                const QString t =
                    s + QChar('0' + d) + (length == 12 ? QString(QChar('0' + e)) : "");
                if (InnCheckDigitsOk(t)) return t;
            }
    }
}

// Builds the first four INN digits, then "AB" one time in six or "01" otherwise, then 1 to 999
// padded to three digits. For example "7701234567" with 42 gives "770101042".
QString MakeKpp(Rng& rng, const QString& inn) {
    return inn.left(4) + QString::fromLatin1(Pick(rng, 0, 5) == 0 ? "AB" : "01") +
           QString::number(Pick(rng, 1, 999)).rightJustified(3, '0');
}

// Days stop at 28 so that every month holds the date; years run from 2019 to 2026.
QString MakeDate(Rng& rng) {
    return QStringLiteral("%1.%2.%3")
        .arg(Pick(rng, 1, 28), 2, 10, QChar('0'))
        .arg(Pick(rng, 1, 12), 2, 10, QChar('0'))
        .arg(Pick(rng, 2019, 2026));
}

// A sheet cell: a text, a number, or a date serial shown through the "dd.mm.yyyy" style.
struct Cell {
    enum Kind { Text, Number, Date } K = Text;
    QString Value;
};

// The faults the generator mixes in; each is a mistake accountants make.
const char* const kFaults[] = {
    "tax as a dash",          "tax as words",
    "amount with letters",    "amount with exponent",
    "three decimals",         "INN starting with 00",
    "INN check digit",        "KPP with Cyrillic",
    "February 31st",          "year 1850",
    "operation 01 unseller",  "control character",
    "no invoice number",      "currency letters",
    "operation code letters", "huge amount",
    "short year date",        "payment without divider",
    "correction half",        "individual INN typo",
};

struct GeneratedBook {
    // Each row is indexed by sheet column, 19 wide in the combined layout and 21 in the separate
    // one.
    std::vector<std::vector<Cell>> Rows;  // sheet rows below the header, by sheet column
    bool Combined = false;                // INN/KPP in one cell (the 1C layout)
    // Labels of the form "line: fault name", which are printed with any failure so the book can be
    // judged.
    std::vector<QString> Faults;
};

// The sheet columns of each book column: in the separate layout columns 10 and 12 take two.
int SheetColumnOf(int bookColumn, bool combined) {
    // In the separate layout, book column 10 covers sheet columns 9 and 10, and column 12 covers
    // 12 and 13. So column 11 maps to 11, 13 to 14, 15 to 16, and 19 to 20, the last of 21.
    if (combined || bookColumn <= 10) return bookColumn - 1;
    return bookColumn <= 12 ? bookColumn : bookColumn + 1;
}

GeneratedBook Generate(Rng& rng, bool combined, double faultRate) {
    GeneratedBook book;
    book.Combined = combined;
    // One to 25 lines per book, so small books with a single line are tried too.
    const int lines = Pick(rng, 1, 25);
    // The same divider joins number and date in the invoice, payment and correction cells.
    const QString divider = combined ? QStringLiteral(";") : QStringLiteral(" от ");
    const int width = combined ? 19 : 21;
    for (int n = 1; n <= lines; ++n) {
        std::vector<Cell> row(static_cast<size_t>(width));
        // A part of 1 puts the cell in the second sheet column of a split book column, which is
        // how the KPP goes beside the INN.
        auto set = [&](int bookColumn, Cell c, int part = 0) {
            row[size_t(SheetColumnOf(bookColumn, combined) + part)] = c;
        };
        // Half the time the amount is a number cell with two decimals. Otherwise it is text with a
        // comma, sometimes with a no-break space: 12345.67 becomes "12345,67" and then "12
        // 345,67", inserted 6 characters from the end.
        auto amount = [&](double value) {
            if (Chance(rng, 0.5)) return Cell{Cell::Number, QString::number(value, 'f', 2)};
            QString t = QString::number(value, 'f', 2).replace('.', ',');
            if (t.size() > 6 && Chance(rng, 0.5)) t.insert(t.size() - 6, QChar(0x00A0));
            return Cell{Cell::Text, t};
        };
        // The cost runs from 0.01 to 50000.00, negative one time in twenty.
        const double cost = Pick(rng, 1, 5000000) / 100.0 * (Chance(rng, 0.05) ? -1 : 1);
        // The tax is a sixth of the cost rounded to hundredths; a cost of 120.00 gives 12000 / 6 =
        // 2000, or 20.00.
        const double tax = double(qRound64(cost * 100 / 6)) / 100;
        // "01" appears three times, so it is picked a third of the time.
        QString code =
            QStringList{"01", "01", "01", "02", "06", "13", "18", "20", "22"}.at(Pick(rng, 0, 8));
        QString invoice = QStringLiteral("СЧ-%1").arg(Pick(rng, 1, 99999));
        QString invoiceDate = MakeDate(rng);
        QString inn = MakeInn(rng, Chance(rng, 0.2) ? 12 : 10);
        // Only a 10-digit INN gets a KPP; a 12-digit one leaves the KPP empty.
        QString kpp = inn.size() == 10 ? MakeKpp(rng, inn) : QString();
        Cell costCell = amount(cost), taxCell = amount(tax);
        // A number cell drops the leading zero, so "06" is written as 6 and the converter has to
        // read it back as a code.
        Cell codeCell = Chance(rng, 0.3) && code.startsWith('0')
                            ? Cell{Cell::Number, QString::number(code.toInt())}
                            : Cell{Cell::Text, code};
        // The acceptance date is either a date serial with the date style or the same text typed.
        Cell acceptance =
            Chance(rng, 0.5) ? Cell{Cell::Date, MakeDate(rng)} : Cell{Cell::Text, MakeDate(rng)};
        bool withSeller = true;
        QString payment, correction, currency;
        if (Chance(rng, 0.2))
            payment = QString::number(Pick(rng, 1, 999)) + divider + MakeDate(rng);
        if (Chance(rng, 0.05)) correction = QStringLiteral("1") + divider + MakeDate(rng);
        if (Chance(rng, 0.1)) currency = Chance(rng, 0.5) ? "643" : "840";

        // A line gets at most one fault, with probability faultRate.
        if (Chance(rng, faultRate)) {
            const QString fault =
                QString::fromUtf8(kFaults[Pick(rng, 0, int(std::size(kFaults)) - 1)]);
            book.Faults.push_back(QStringLiteral("%1: %2").arg(n).arg(fault));
            // A fault whose condition fails still stays in Faults but changes nothing: "KPP with
            // Cyrillic" without a KPP, or "individual INN typo" on a 10-digit INN.
            if (fault == "tax as a dash")
                taxCell = {Cell::Text, "-"};
            else if (fault == "tax as words")
                taxCell = {Cell::Text, QString::fromUtf8("без НДС")};
            else if (fault == "amount with letters")
                costCell = {Cell::Text, "12O0,00"};
            else if (fault == "amount with exponent")
                costCell = {Cell::Text, "1E20"};
            else if (fault == "three decimals")
                taxCell = {Cell::Text, "10,125"};
            else if (fault == "INN starting with 00")
                inn = "00" + inn.mid(2);
            else if (fault == "INN check digit")
                inn = inn.left(inn.size() - 1) + QChar('0' + (inn.back().digitValue() + 1) % 10);
            else if (fault == "KPP with Cyrillic" && !kpp.isEmpty())
                kpp = kpp.left(4) + QString::fromUtf8("АБ") + kpp.mid(6);
            else if (fault == "February 31st")
                invoiceDate = "31.02.2021";
            else if (fault == "year 1850")
                invoiceDate = "15.03.1850";
            else if (fault == "operation 01 unseller") {
                // An operation with code 01 and no seller columns at all.
                code = "01";
                codeCell = {Cell::Text, code};
                withSeller = false;
            } else if (fault == "control character") {
                // A line break typed inside the cell (a raw control character cannot be in
                // the workbook's XML at all).
                invoice += (Chance(rng, 0.5) ? QStringLiteral("\n") : QStringLiteral("\t")) + "A";
            } else if (fault == "no invoice number")
                invoice.clear();
            else if (fault == "currency letters")
                currency = "USD";
            else if (fault == "operation code letters")
                codeCell = {Cell::Text, "O1"};
            else if (fault == "huge amount")
                costCell = {Cell::Text, "1234567890123456789,00"};
            else if (fault == "short year date")
                acceptance = {Cell::Text, "1.2.21"};
            else if (fault == "payment without divider")
                payment = "15 01.02.2021";
            else if (fault == "correction half")
                correction = QStringLiteral("1") + divider;
            else if (fault == "individual INN typo" && inn.size() == 12)
                inn = inn.left(11) + QChar('0' + (inn.back().digitValue() + 3) % 10);
        }

        set(1, {Cell::Number, QString::number(n)});
        set(2, codeCell);
        set(3, {Cell::Text, invoice + divider + invoiceDate});
        // Optional cells left out keep an empty value, and ToXlsx writes no cell for them.
        if (!correction.isEmpty()) set(4, {Cell::Text, correction});
        if (!payment.isEmpty()) set(7, {Cell::Text, payment});
        set(8, acceptance);
        set(9, {Cell::Text, QString::fromUtf8("ООО «Поставщик %1»").arg(Pick(rng, 1, 50))});
        // Without a seller, book column 10 stays empty in both layouts.
        if (withSeller) {
            // The combined layout writes "INN/KPP", or just the INN when there is no KPP, into one
            // cell.
            if (combined) {
                set(10, {Cell::Text, kpp.isEmpty() ? inn : inn + "/" + kpp});
            } else {
                set(10, Chance(rng, 0.5) && !inn.startsWith('0') ? Cell{Cell::Number, inn}
                                                                 : Cell{Cell::Text, inn});
                // The KPP goes into the second sheet column of book column 10.
                if (!kpp.isEmpty()) set(10, {Cell::Text, kpp}, 1);
            }
        }
        // The currency cell is written only when a currency was picked or the "currency letters"
        // fault set it.
        if (!currency.isEmpty()) set(13, {Cell::Text, currency});
        set(14, costCell);
        set(15, taxCell);
        book.Rows.push_back(row);
    }
    return book;
}

// Turns a zero-based column into spreadsheet letters: 0 gives "A" and 25 gives "Z". 26 gives "AA",
// since col becomes 27, the digit (27 - 1) % 26 = 0 gives 'A', then col (27 - 1) / 26 = 1 gives
// 'A' again.
QString ColumnName(int col) {
    QString name;
    for (++col; col > 0; col = (col - 1) / 26) name.prepend(QChar('A' + (col - 1) % 26));
    return name;
}

// The text is escaped for an XML element body, so "<" or "&" in a value cannot break the sheet.
std::string Escaped(const QString& s) { return s.toHtmlEscaped().toUtf8().toStdString(); }

// Days since 1899-12-30 of a "dd.mm.yyyy" text.
qint64 Serial(const QString& date) {
    // Spreadsheet date serials count from 1899-12-30, so "01.01.1900" gives 2.
    const QDate d = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
    return QDate(1899, 12, 30).daysTo(d);
}

QByteArray ToXlsx(const GeneratedBook& book) {
    using namespace orv::xlsx::test;
    TBook b;
    // Style 0 is General and style 1 is built-in format 14, the short date. A cell with s="1" is
    // shown as a date.
    b.CellXfs = "<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>";
    auto cellXml = [](int row, int col, const Cell& c) -> std::string {
        const std::string ref = (ColumnName(col) + QString::number(row)).toStdString();
        switch (c.K) {
            case Cell::Number:
                return "<c r=\"" + ref + "\"><v>" + c.Value.toStdString() + "</v></c>";
            case Cell::Date:
                return "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(Serial(c.Value)) +
                       "</v></c>";
            default:
                // Text goes in as an inline string with preserved spaces, so tabs, line breaks and
                // leading spaces reach the reader as typed.
                return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                       Escaped(c.Value) + "</t></is></c>";
        }
    };
    // Row 1 holds the book column numbers 1 to 19 at their sheet columns, which is the header that
    // marks where the data begins.
    std::string data = "<row r=\"1\">";
    for (int n = 1; n <= 19; ++n)
        data += cellXml(1, SheetColumnOf(n, book.Combined), Cell{Cell::Number, QString::number(n)});
    data += "</row>";
    for (size_t i = 0; i < book.Rows.size(); ++i) {
        // Data rows start at sheet row 2, right under the header.
        const int r = int(i) + 2;
        data += "<row r=\"" + std::to_string(r) + "\">";
        for (size_t c = 0; c < book.Rows[i].size(); ++c)
            if (!book.Rows[i][c].Value.isEmpty()) data += cellXml(r, int(c), book.Rows[i][c]);
        data += "</row>";
    }
    b.SheetData = data;
    // In the separate layout, the header cells of book columns 10 and 12 are merged across their
    // two sheet columns, J1:K1 and M1:N1.
    if (!book.Combined)
        b.AfterData =
            "<mergeCells count=\"2\"><mergeCell ref=\"J1:K1\"/>"
            "<mergeCell ref=\"M1:N1\"/></mergeCells>";
    // Content types as spreadsheet applications expect them, so LibreOffice takes the file for
    // a workbook.
    TParts parts = BookParts(b);
    parts["[Content_Types].xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/"
        ">"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "</Types>";
    return ZipParts(parts);
}

// Control characters XML 1.0 forbids, written raw or as references.
bool HoldsForbiddenCharacter(const QByteArray& bytes) {
    // Raw bytes below 0x20 other than tab, line feed and carriage return cannot appear in XML 1.0.
    for (char c : bytes)
        if (uchar(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') return true;
    static const QRegularExpression ref(QStringLiteral("&#(x[0-9A-Fa-f]+|[0-9]+);"));
    // References are also checked, because a forbidden character escaped as &#1; or &#xFFFF; is
    // just as invalid.
    for (auto it = ref.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) {
        const QString v = it.next().captured(1);
        const uint code = v.startsWith('x') ? v.mid(1).toUInt(nullptr, 16) : v.toUInt();
        if ((code < 0x20 && code != 9 && code != 10 && code != 13) || code == 0xFFFE ||
            code == 0xFFFF)
            return true;
    }
    return false;
}

// Lines of a run's log that are not about the book's data.
bool IsRunLine(const QString& line) {
    // Progress, totals and status lines of a run, which name no book line; each pattern is
    // anchored to the whole line.
    static const QRegularExpression run(QString::fromUtf8(
        "^(Пожалуйста, подождите\\.\\.\\. чтение файла|Столбец \\d+|Заполнение данными\\.\\.\\.|"
        "Строка \\d+|Во время выполнения обнаружены ошибки! XML файл не сформирован\\.|"
        "Выполнение завершено!|Формирование XML-файла в любом случае.*|Формат файла обмена: .*|"
        "Достигнуто максимально допустимое во время формирования количество ошибок: 300\\.|"
        "XML файл сохранен под именем .*)$"));
    return run.match(line).hasMatch();
}

struct Tally {
    int Books = 0, Saved = 0, Refused = 0, Forced = 0;
};

// Converts one workbook and checks the property; returns false (with the reason added to the
// test's failures) when it does not hold.
void ConvertAndCheck(const QString& path, const GeneratedBook& book, BookKind kind,
                     const QString& what, Tally& tally) {
    // The book is converted without forced output, with the layout matching how it was generated
    // and a typed total of "1000". A saved file must pass CheckXmlValid and hold no forbidden
    // character. A refusal must name only book lines in its log, and is then converted again with
    // forced output.
    test::RunKit kit;
    kit.Settings.SourcePath = path;
    kit.Settings.Kind = kind;
    kit.Settings.Layout =
        book.Combined ? PartyIdLayout::Combined1C : PartyIdLayout::SeparateColumns;
    kit.Settings.TypedTotals = {"1000"};
    // Every failure message carries the book's name, seed and faults so that it can be run again.
    const QString context =
        what + " faults: " + QStringList(book.Faults.begin(), book.Faults.end()).join("; ");
    ConvertCommand cmd{
        ConvertContext{kit.Settings, kit.Table, kit.Log, kit.Prompts, kit.Bar, kit.Regional}};
    const ConvertResult r = cmd.Execute(false);
    ++tally.Books;
    if (r.Outcome == ConvertOutcome::coSaved) {
        ++tally.Saved;
        MemoryCheckLog checkLog;
        EXPECT_TRUE(CheckXmlValid(checkLog, kind, r.OutputPath))
            << context.toStdString() << "\n"
            << checkLog.Lines().join("\n").toStdString();
        QFile f(r.OutputPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(HoldsForbiddenCharacter(f.readAll())) << context.toStdString();
        return;
    }
    // Any outcome other than saved must be a refusal; an aborted run fails the test here.
    ASSERT_EQ(r.Outcome, ConvertOutcome::coNotSaved)
        << context.toStdString() << "\n"
        << r.ErrorText.toStdString() << kit.Log.Lines().join("\n").toStdString();
    ++tally.Refused;
    if (book.Faults.empty() && qEnvironmentVariableIsSet("ORVENDA_PROPERTY_DEBUG"))
        std::printf("clean book refused: %s\n%s\n", what.toUtf8().constData(),
                    kit.Log.Lines().join("\n").toUtf8().constData());
    const int lines = int(book.Rows.size());
    // A data line must begin with "№n: " and n must lie between 1 and the book's line count. A
    // line without the prefix counts as 0 and fails.
    static const QRegularExpression named(QStringLiteral("^№(\\d+): "));
    for (const QString& line : kit.Log.Lines()) {
        if (IsRunLine(line)) continue;
        const auto m = named.match(line);
        const int no = m.hasMatch() ? m.captured(1).toInt() : 0;
        EXPECT_TRUE(no >= 1 && no <= lines)
            << "a refusal that names no book line: " << line.toStdString() << "\n"
            << context.toStdString();
    }
    // The same book in forced output: the file is written and holds only XML characters.
    ++tally.Forced;
    // The forced run uses a fresh kit and its own output folder, so the first run's files and log
    // cannot mix in.
    test::RunKit forced;
    forced.Settings = kit.Settings;
    forced.Settings.DestinationFolder = forced.Dir.filePath("out");
    ConvertCommand forcedCmd{ConvertContext{forced.Settings, forced.Table, forced.Log,
                                            forced.Prompts, forced.Bar, forced.Regional}};
    const ConvertResult f = forcedCmd.Execute(true);
    // A forced run may still not save; then there is no file to check.
    if (f.Outcome != ConvertOutcome::coSaved) return;  // e.g. a correction number of letters
    QFile file(f.OutputPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(HoldsForbiddenCharacter(file.readAll())) << context.toStdString();
}

// An unset or non-numeric variable gives the fallback.
int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok ? v : fallback;
}

TEST(PropertyBooks, SavedFilesPassTheCheckAndRefusalsNameALine) {
    const int count = EnvInt("ORVENDA_PROPERTY_BOOKS", 200);
    const int seed = EnvInt("ORVENDA_PROPERTY_SEED", 1);
    // The .xls pass runs only when the variable is exactly "1" and soffice is found on the PATH.
    const bool xls = qEnvironmentVariable("ORVENDA_PROPERTY_XLS") == QLatin1String("1") &&
                     !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("xlsx");
    QDir(dir.path()).mkdir("xls");
    Tally tally;
    std::vector<std::pair<GeneratedBook, BookKind>> books;
    for (int i = 0; i < count; ++i) {
        // Each book has its own seed, seed + i, so one failing book can be run alone by setting
        // ORVENDA_PROPERTY_SEED to it with ORVENDA_PROPERTY_BOOKS=1.
        Rng rng(uint32_t(seed + i));
        // About 30% of books use the combined layout and about 30% are additional sheets; the two
        // draws are independent.
        const bool combined = Chance(rng, 0.3);
        const BookKind kind = Chance(rng, 0.3) ? BookKind::AdditionalSheet : BookKind::PurchaseBook;
        // Each line carries a fault with probability 0.04, so most books have no fault at all.
        GeneratedBook book = Generate(rng, combined, 0.04);
        const QString path = dir.filePath(QStringLiteral("xlsx/book-%1.xlsx").arg(i));
        ASSERT_TRUE(test::WriteFile(path, ToXlsx(book)));
        ConvertAndCheck(path, book, kind,
                        QStringLiteral("book %1 (seed %2, .xlsx)").arg(i).arg(seed + i), tally);
        if (xls) books.emplace_back(std::move(book), kind);
        // The loop stops at the first failing book, so its messages are not buried under later
        // ones.
        if (HasFailure()) break;
    }
    if (xls && !HasFailure()) {
        // LibreOffice saves them as .xls, fifty a start (a long batch was seen to stop half way),
        // with a profile of its own so that a LibreOffice running elsewhere does not take the
        // job; the native reader reads them.
        for (int from = 0; from < int(books.size()); from += 50) {
            // The profile inside the temporary folder keeps this soffice apart from any other
            // LibreOffice instance.
            QStringList args{"-env:UserInstallation=file://" + dir.filePath("lo-profile"),
                             "--headless",
                             "--convert-to",
                             "xls",
                             "--outdir",
                             dir.filePath("xls")};
            // Each start converts at most 50 files, from index from up to from + 49.
            for (int i = from; i < std::min(from + 50, int(books.size())); ++i)
                args << dir.filePath(QStringLiteral("xlsx/book-%1.xlsx").arg(i));
            QProcess soffice;
            soffice.start(QStringLiteral("soffice"), args);
            // The wait has no time limit.
            ASSERT_TRUE(soffice.waitForFinished(-1));
        }
        int missing = 0;
        for (int i = 0; i < int(books.size()) && !HasFailure(); ++i) {
            const QString path = dir.filePath(QStringLiteral("xls/book-%1.xls").arg(i));
            // A missing .xls is counted and skipped rather than failed.
            if (!QFile::exists(path)) {
                ++missing;
                continue;
            }
            ConvertAndCheck(path, books[size_t(i)].first, books[size_t(i)].second,
                            QStringLiteral("book %1 (seed %2, .xls)").arg(i).arg(seed + i), tally);
        }
        // A book LibreOffice could not save says nothing about this program; it is counted.
        std::printf("books LibreOffice did not save as .xls: %d\n", missing);
    }
    std::printf("books %d: saved %d, refused %d (forced again %d)\n", tally.Books, tally.Saved,
                tally.Refused, tally.Forced);
    // The generator makes both outcomes, or the property says little.
    if (count >= 50) {
        // With 200 books, more than 66 must be saved and more than 10 refused. Below 50 books,
        // random counts could miss these bounds, so they are not checked.
        EXPECT_GT(tally.Saved, tally.Books / 3);
        EXPECT_GT(tally.Refused, tally.Books / 20);
    }
}

}  // namespace
}  // namespace orv
