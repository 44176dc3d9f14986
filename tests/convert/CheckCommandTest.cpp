// The check command: the log it leaves, its verdicts, and that it writes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "convert/CheckCommand.h"
#include "book/FieldChecks.h"
#include "common/CodePage.h"
#include "format/BookFormat.h"
#include "support/TestBooks.h"
#include "support/TestKit.h"
#include "validate/SchemaMessages.h"

namespace orv {
namespace {

using testbooks::CleanBook;
using testbooks::FileId;

const QString kErrorLine = QStringLiteral("Во время проверки были обнаружены следующие ошибки: ");

class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    // Writes a document in windows-1251 under the name its identifier asks for (or another).
    QString WriteBook(const QString& xml, BookKind kind, const QString& name = QString()) {
        const QString path = FDir.filePath(name.isEmpty() ? FileId(kind) + ".xml" : name);
        EXPECT_TRUE(test::WriteFile(path, EncodeCp1251(xml)));
        return path;
    }

    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QString FileLine(const QString& path) {
        return QStringLiteral("Файл XML: '%1'.").arg(QDir::toNativeSeparators(path));
    }

    QTemporaryDir FDir;
    MemoryCheckLog FLog;
};

TEST_F(CheckCommandTest, CleanBookOfEachKindIsValid) {
    for (BookKind kind : {BookKind::PurchaseBook, BookKind::AdditionalSheet}) {
        const QString path = WriteBook(CleanBook(kind), kind);
        FLog.Append(QStringLiteral("строка прошлой команды"));
        EXPECT_TRUE(CheckXmlValid(FLog, kind, path));
        EXPECT_EQ(FLog.Lines(),
                  (QStringList{FileLine(path), QStringLiteral("Проверка завершена: ошибок нет!")}));
    }
}

TEST_F(CheckCommandTest, VerdictLines) {
    const BookKind p = BookKind::PurchaseBook;
    const BookKind a = BookKind::AdditionalSheet;
    QString v504 = CleanBook(p);
    v504.replace(QStringLiteral("ВерсФорм=\"5.08\""), QStringLiteral("ВерсФорм=\"5.04\""));
    QString broken = CleanBook(a);
    broken.replace(QStringLiteral("</СвПрод>"), QStringLiteral("</СвПродавец>"));
    QString renamedCorr = CleanBook(p);
    renamedCorr.replace(QStringLiteral("НомКорр=\"0\""), QStringLiteral("НомКорр=\"1\""));
    // A section 8.1 file by its identifier whose document says section 8: it is checked as 8.1.
    QString mixed = CleanBook(a);
    mixed.replace(QStringLiteral("Индекс=\"0000081\""), QStringLiteral("Индекс=\"0000080\""));
    QString unnamed = CleanBook(p);
    unnamed.replace(FileId(p), QStringLiteral("x"));
    unnamed.replace(QStringLiteral("Индекс=\"0000080\""), QStringLiteral("Индекс=\"0000099\""));

    const struct {
        const char* Name;
        BookKind Kind;  // selected; a file that names its kind is checked as that
        QString Xml;
        QString FileName;  // empty: named by its identifier
        QString Reason;    // the whole first reason, or its start when StartOnly
        bool StartOnly;
        QStringList Further = {};  // the lines after the first reason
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
         false,
         QStringList{QStringLiteral("Файл: ИдФайл \"%1\" не совпадает с именем файла \"%2\"")
                         .arg(FileId(a), FileId(p))}},
        {"named by nothing, checked as the selected kind", a, unnamed, QStringLiteral("x.xml"),
         QStringLiteral("Строка 3: "), true},
        {"not well-formed", a, broken, QString(),
         QStringLiteral("Строка 11: Документ XML построен неверно: закрывающий тег не "
                        "совпадает с открытым элементом (Opening and ending tag mismatch: "
                        "СвПрод line 9 and СвПродавец)"),
         false},
        {"beyond the schema", p, renamedCorr, QStringLiteral("renamed.xml"),
         QStringLiteral("Файл: ИдФайл \"%1\" не совпадает с именем файла \"renamed\"")
             .arg(FileId(p)),
         false, QStringList{QStringLiteral("Документ: при НомКорр 1 обязателен ПризнСвед8")}},
    };
    for (const auto& c : cases) {
        const QString path = WriteBook(c.Xml, c.Kind, c.FileName);
        EXPECT_FALSE(CheckXmlValid(FLog, c.Kind, path)) << c.Name;
        ASSERT_GE(FLog.Count(), 2) << c.Name;
        EXPECT_EQ(FLog.Lines()[0], FileLine(path)) << c.Name;
        const QString expected = kErrorLine + c.Reason;
        if (c.StartOnly) {
            EXPECT_TRUE(FLog.Lines()[1].startsWith(expected))
                << c.Name << ": " << FLog.Lines()[1].toStdString();
        } else {
            EXPECT_EQ(FLog.Lines()[1], expected) << c.Name;
            EXPECT_EQ(FLog.Lines().mid(2), c.Further) << c.Name;
        }
        QFile::remove(path);
    }
}

// Every problem of the file is listed, one a line, in the accountant's words (libxml2's text,
// patterns and all, only when asked for), up to the error limit.
TEST_F(CheckCommandTest, EveryProblemIsListedUpToTheErrorLimit) {
    const BookKind p = BookKind::PurchaseBook;
    const QString line = CleanBook(p)
                             .section(QStringLiteral("<КнПокСтр"), 1, 1)
                             .section(QStringLiteral("</КнПокСтр>"), 0, 0);
    ASSERT_FALSE(line.isEmpty());
    // A book of `lines` lines, each with a date that does not exist.
    auto bookOf = [&](int lines) {
        QString body;
        for (int i = 1; i <= lines; ++i) {
            QString l = QStringLiteral("<КнПокСтр") + line + QStringLiteral("</КнПокСтр>");
            l.replace(QStringLiteral("НомерПор=\"1\""), QStringLiteral("НомерПор=\"%1\"").arg(i));
            l.replace(QStringLiteral("ДатаСчФПрод=\"05.04.2021\""),
                      QStringLiteral("ДатаСчФПрод=\"30.02.2021\""));
            body += l;
        }
        QString xml = CleanBook(p);
        const qsizetype from = xml.indexOf(QStringLiteral("<КнПокСтр"));
        const qsizetype to = xml.lastIndexOf(QStringLiteral("</КнПокСтр>")) + 11;
        return xml.replace(from, to - from, body);
    };
    for (const bool libxml : {false, true}) {
        TCheckRequest request;
        request.LibxmlText = libxml;
        EXPECT_FALSE(CheckXmlValid(FLog, WriteBook(bookOf(3), p), request));
        const QStringList lines = FLog.Lines();
        // The three schema errors first (the rules beyond the schema may add the totals').
        ASSERT_GE(lines.size(), 4) << lines.join('\n').toStdString();
        for (int i = 1; i <= 3; ++i) {
            const QString sentence = QStringLiteral("Строка книги %1 (строка ").arg(i);
            EXPECT_TRUE(lines[i].startsWith(i == 1 ? kErrorLine + sentence : sentence))
                << lines[i].toStdString();
            EXPECT_TRUE(lines[i].contains(QStringLiteral("\"30.02.2021\"; требуется дата")));
            EXPECT_EQ(lines[i].contains(QStringLiteral("[facet 'pattern']")), libxml)
                << lines[i].toStdString();
        }
    }
    EXPECT_FALSE(CheckXmlValid(FLog, WriteBook(bookOf(kErrorLimit + 5), p), TCheckRequest()));
    const QStringList lines = FLog.Lines();
    ASSERT_EQ(lines.size(), 1 + kErrorLimit + 1);
    EXPECT_TRUE(lines[kErrorLimit].startsWith(QStringLiteral("Строка книги %1 ").arg(kErrorLimit)));
    EXPECT_EQ(lines.last(),
              QStringLiteral("Показаны первые %1 ошибок; остальные не показаны.").arg(kErrorLimit));
}

TEST_F(CheckCommandTest, MissingFileIsReportedWithItsFullPath) {
    const QString relative = QStringLiteral("no-such-dir/book.xml");
    EXPECT_FALSE(CheckXmlValid(FLog, BookKind::PurchaseBook, relative));
    ASSERT_EQ(FLog.Count(), 2);
    EXPECT_EQ(FLog.Lines()[0], FileLine(QDir::current().absoluteFilePath(relative)));
    EXPECT_TRUE(FLog.Lines()[1].startsWith(kErrorLine + QStringLiteral("Не удалось открыть файл")))
        << FLog.Lines()[1].toStdString();
}

// The schema was once written under a fixed name into the shared temporary folder, where the
// next user met a file he could not replace, and a file or link planted there was written
// through. Now the schema is loaded from memory: what lies at those names changes nothing.
TEST_F(CheckCommandTest, FilesPlantedInTheSharedTemporaryFolderChangeNothing) {
    const QString temp = FDir.filePath("shared-temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    // The user's temporary folder is this one for the test's length.
    struct TempDirGuard {
        QByteArray Old = qgetenv("TMPDIR");
        ~TempDirGuard() {
            if (Old.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", Old);
        }
    } guard;
    qputenv("TMPDIR", QFile::encodeName(temp));
    ASSERT_EQ(QDir::tempPath(), temp);

    // Another user's schema, read-only, that admits nothing of ours; and links to a file of
    // this user's that must stay as it is.
    const QByteArray foreign =
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
        "<xs:element name=\"other\"/></xs:schema>";
    const QString victim = FDir.filePath("victim.txt");
    ASSERT_TRUE(test::WriteFile(victim, "precious"));
    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            const QString planted = QDir(temp).filePath(BookFormatOf(kind, version).SchemaFile);
            if (kind == BookKind::PurchaseBook) {
                ASSERT_TRUE(test::WriteFile(planted, foreign));
                ASSERT_TRUE(QFile::setPermissions(planted, QFileDevice::ReadOwner));
            } else {
                ASSERT_TRUE(QFile::link(victim, planted));
            }
        }
    const QStringList before =
        QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            QString xml = CleanBook(kind);
            xml.replace(QStringLiteral("ВерсФорм=\"5.08\""),
                        QStringLiteral("ВерсФорм=\"%1\"").arg(VersionText(version)));
            const QString path = WriteBook(xml, kind);
            EXPECT_TRUE(CheckXmlValid(FLog, kind, path)) << FLog.Lines().join('\n').toStdString();
            EXPECT_EQ(FLog.Lines().value(1), QStringLiteral("Проверка завершена: ошибок нет!"));
        }

    EXPECT_EQ(
        QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        before);
    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            const QString planted = QDir(temp).filePath(BookFormatOf(kind, version).SchemaFile);
            if (kind == BookKind::PurchaseBook) {
                EXPECT_EQ(ReadAll(planted), foreign);
            } else {
                EXPECT_TRUE(QFileInfo(planted).isSymLink());
                EXPECT_EQ(QFileInfo(planted).symLinkTarget(), victim);
            }
        }
    EXPECT_EQ(ReadAll(victim), "precious");
}

}  // namespace
}  // namespace orv
