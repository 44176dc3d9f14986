// The check command: the log it leaves, the schema file it writes, and its verdicts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/CheckCommand.h"
#include "common/CodePage.h"
#include "support/TestBooks.h"
#include "support/TestKit.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/SchemaMessages.h"

namespace orv {
namespace {

using testbooks::CleanBook;
using testbooks::FileId;

// Every failed verdict line starts with this prefix, and the cases below compare the log's second
// line against it followed by the reason.
const QString kErrorLine = QStringLiteral("Во время проверки были обнаружены следующие ошибки: ");

// Each test gets its own temporary directory. The books are written into it, and its "temp"
// subfolder is passed as the folder where the check writes its schema file. FLog collects the
// lines the check logs.
class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // The schema folder must exist before any check runs; the last test points the check at a
        // folder that does not exist, to reach the write failure.
        ASSERT_TRUE(QDir(FDir.path()).mkdir("temp"));
    }

    QString TempFolder() const { return FDir.filePath("temp"); }

    // Writes a document in windows-1251 under the name its identifier asks for (or another).
    QString WriteBook(const QString& xml, BookKind kind, const QString& name = QString()) {
        // With no name given, the file is named "<identifier>.xml", so its name agrees with the
        // identifier inside. The "beyond the schema" case passes another name to make them
        // disagree.
        const QString path = FDir.filePath(name.isEmpty() ? FileId(kind) + ".xml" : name);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failed write is still recorded as a failure.
        EXPECT_TRUE(test::WriteFile(path, EncodeCp1251(xml)));
        return path;
    }

    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as an empty array, so a missing schema shows up as a
        // byte mismatch rather than stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QString FileLine(const QString& path) {
        // This is the first line the check logs for a file. The path is shown with native
        // separators, so a path written with '/' appears with '\' on Windows.
        return QStringLiteral("Файл XML: '%1'.").arg(QDir::toNativeSeparators(path));
    }

    QTemporaryDir FDir;
    MemoryCheckLog FLog;
};

TEST_F(CheckCommandTest, CleanBookOfEachKindIsValid) {
    // Both kinds are checked in one test so that the folder listing at the end must hold exactly
    // the two schema files.
    for (BookKind kind : {BookKind::PurchaseBook, BookKind::AdditionalSheet}) {
        const QString path = WriteBook(CleanBook(kind), kind);
        // A line left from an earlier command. The expectation below holds only two lines, so the
        // check must clear the log before writing to it.
        FLog.Append(QStringLiteral("строка прошлой команды"));
        EXPECT_TRUE(CheckXmlValid(FLog, kind, path, TempFolder()));
        EXPECT_EQ(FLog.Lines(),
                  (QStringList{FileLine(path), QStringLiteral("Проверка завершена: ошибок нет!")}));

        // The schema stays in the temporary folder: windows-1251, every line ended by CR LF.
        const QByteArray written = ReadAll(CheckSchemaPath(kind, TempFolder()));
        // The schema path is just the temp folder joined with the kind's schema file name, with no
        // extra subfolder.
        EXPECT_EQ(CheckSchemaPath(kind, TempFolder()),
                  QDir(TempFolder()).filePath(SchemaFileName(kind)));
        QByteArray expected = SchemaBytes(kind);
        // The embedded schema has bare LF endings, and each must become CR LF on disk; for example
        // "a\nb\n" is written as "a\r\nb\r\n".
        expected.replace("\n", "\r\n");
        EXPECT_EQ(written, expected);
        // Equal counts of "\n" and "\r\n" mean no bare LF survived anywhere in the file.
        EXPECT_EQ(written.count("\n"), written.count("\r\n"));
        // The file ends with the closing tag and one CR LF, so nothing follows the schema.
        EXPECT_TRUE(written.endsWith("</xs:schema>\r\n"));
    }
    // The temporary files of the replacement are gone.
    EXPECT_EQ(QDir(TempFolder()).entryList(QDir::Files),
              (QStringList{SchemaFileName(BookKind::AdditionalSheet),
                           SchemaFileName(BookKind::PurchaseBook)}));
}

TEST_F(CheckCommandTest, VerdictLines) {
    const BookKind p = BookKind::PurchaseBook;
    const BookKind a = BookKind::AdditionalSheet;
    QString v504 = CleanBook(p);
    // Format 5.04 is not among the embedded formats, so the check refuses the file before any
    // schema is applied.
    v504.replace(QStringLiteral("ВерсФорм=\"5.08\""), QStringLiteral("ВерсФорм=\"5.04\""));
    QString broken = CleanBook(a);
    // The closing tag no longer matches its opening one, so the document is not well-formed and
    // the parser's own text ends the reason.
    broken.replace(QStringLiteral("</СвПрод>"), QStringLiteral("</СвПродавец>"));
    QString renamedCorr = CleanBook(p);
    // A correction number of 1 requires ПризнСвед8, a rule that the program checks beyond the
    // schema.
    renamedCorr.replace(QStringLiteral("НомКорр=\"0\""), QStringLiteral("НомКорр=\"1\""));
    // A section 8.1 file by its identifier whose document says section 8: it is checked as 8.1.
    QString mixed = CleanBook(a);
    mixed.replace(QStringLiteral("Индекс=\"0000081\""), QStringLiteral("Индекс=\"0000080\""));
    QString unnamed = CleanBook(p);
    unnamed.replace(FileId(p), QStringLiteral("x"));
    // Neither the identifier nor the index names a kind now, so the selected kind decides which
    // schema is used; only the start of the reason is fixed.
    unnamed.replace(QStringLiteral("Индекс=\"0000080\""), QStringLiteral("Индекс=\"0000099\""));

    // Each case gives the selected kind, the document, an optional file name and the expected
    // reason.
    const struct {
        const char* Name;
        BookKind Kind;  // selected; a file that names its kind is checked as that
        QString Xml;
        QString FileName;  // empty: named by its identifier
        QString Reason;    // the whole reason, or its start when StartOnly
        bool StartOnly;
    } cases[] = {
        {"format 5.04", p, v504, QString(),
         QStringLiteral("файл объявляет формат 5.04 (ВерсФорм), схемы которого в программе нет; "
                        "встроены схемы форматов 5.08, 5.11, 5.12."),
         false},
        {"section 8.1 by its identifier, 8 by its index", p, mixed, QString(),
         QStringLiteral("Строка 3: ") +
             SchemaMessageText(QStringLiteral("Element 'Документ', attribute 'Индекс': [facet "
                                              "'enumeration'] The value '0000080' is not an "
                                              "element of the set {'0000081'}."),
                               QString()),
         false},
        {"named by nothing, checked as the selected kind", a, unnamed, QStringLiteral("x.xml"),
         QStringLiteral("Строка 3: "), true},
        {"not well-formed", a, broken, QString(),
         QStringLiteral("Строка 11: Документ XML построен неверно: закрывающий тег не "
                        "совпадает с открытым элементом (Opening and ending tag mismatch: "
                        "СвПрод line 9 and СвПродавец)"),
         false},
        {"beyond the schema", p, renamedCorr, QStringLiteral("renamed.xml"),
         QStringLiteral("Файл: ИдФайл \"%1\" не совпадает с именем файла \"renamed\"; "
                        "Документ: при НомКорр 1 обязателен ПризнСвед8")
             .arg(FileId(p)),
         false},
    };
    for (const auto& c : cases) {
        const QString path = WriteBook(c.Xml, c.Kind, c.FileName);
        EXPECT_FALSE(CheckXmlValid(FLog, c.Kind, path, TempFolder())) << c.Name;
        // Two lines are asserted first so that indexing Lines()[1] below is in range.
        ASSERT_EQ(FLog.Count(), 2) << c.Name;
        EXPECT_EQ(FLog.Lines()[0], FileLine(path)) << c.Name;
        const QString expected = kErrorLine + c.Reason;
        // For StartOnly cases only the line prefix is compared, because the rest of the schema
        // message is not pinned here.
        if (c.StartOnly)
            EXPECT_TRUE(FLog.Lines()[1].startsWith(expected))
                << c.Name << ": " << FLog.Lines()[1].toStdString();
        else
            EXPECT_EQ(FLog.Lines()[1], expected) << c.Name;
        // Several cases write under the same identifier name, so each book is removed once its
        // case is done.
        QFile::remove(path);
    }
}

TEST_F(CheckCommandTest, MissingFileIsReportedWithItsFullPath) {
    const QString relative = QStringLiteral("no-such-dir/book.xml");
    // A relative path to a file that does not exist: the check returns false instead of throwing.
    EXPECT_FALSE(CheckXmlValid(FLog, BookKind::PurchaseBook, relative, TempFolder()));
    ASSERT_EQ(FLog.Count(), 2);
    // The logged path is resolved against the working directory; for example, with a working
    // directory of /work it reads /work/no-such-dir/book.xml.
    EXPECT_EQ(FLog.Lines()[0], FileLine(QDir::current().absoluteFilePath(relative)));
    // Only the start is compared, because the cause that follows comes from the system and varies.
    EXPECT_TRUE(FLog.Lines()[1].startsWith(kErrorLine + QStringLiteral("Не удалось открыть файл")))
        << FLog.Lines()[1].toStdString();
}

TEST_F(CheckCommandTest, SecondCheckRewritesTheSchemaFile) {
    const BookKind kind = BookKind::PurchaseBook;
    const QString path = WriteBook(CleanBook(kind), kind);
    ASSERT_TRUE(CheckXmlValid(FLog, kind, path, TempFolder()));
    const QString schemaPath = CheckSchemaPath(kind, TempFolder());
    const QByteArray first = ReadAll(schemaPath);

    // A schema left behind that admits nothing of ours: the next check must not use it.
    QFile stale(schemaPath);
    // Truncate replaces the schema just written with one whose only element is "other", which no
    // book matches.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write(
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
        "<xs:element name=\"other\"/></xs:schema>");
    stale.close();

    // This passes only if the check writes the schema again rather than validating against the
    // file it finds.
    EXPECT_TRUE(CheckXmlValid(FLog, kind, path, TempFolder()));
    // Two lines again, not four: the second check also clears the log first.
    EXPECT_EQ(FLog.Count(), 2);
    // The rewritten file is byte for byte the first one.
    EXPECT_EQ(ReadAll(schemaPath), first);
}

TEST_F(CheckCommandTest, UnwritableTemporaryFolderEndsTheCommandWithALogJustCleared) {
    const QString path = WriteBook(CleanBook(BookKind::PurchaseBook), BookKind::PurchaseBook);
    FLog.Append(QStringLiteral("строка прошлой команды"));
    // Neither "missing" nor "folder" exists, and the check does not create them, so writing the
    // schema fails.
    const QString folder = FDir.filePath("missing/folder");
    try {
        CheckXmlValid(FLog, BookKind::PurchaseBook, path, folder);
        // Reached only if the check returned normally; the write failure must throw ECheckError
        // instead.
        ADD_FAILURE() << "no error";
    } catch (const ECheckError& e) {
        // The message names the schema file it could not write, in native separators; the system
        // cause that follows is not compared.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удалось записать файл схемы '%1': ")
                                               .arg(QDir::toNativeSeparators(QDir(folder).filePath(
                                                   SchemaFileName(BookKind::PurchaseBook))))))
            << e.Message().toStdString();
    }
    // The log was cleared before the failure: the earlier line is gone and nothing was added.
    EXPECT_EQ(FLog.Count(), 0);
}

}  // namespace
}  // namespace orv
