// The document skeleton, the file identity and saving.
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "BookFixture.h"
#include "common/CodePage.h"

namespace orv {
namespace {

// FileIdOf keeps the name after the last separator, backslash or slash, and trims spaces around
// it. It drops only the last extension: "a.b.c" gives "a.b", and the dot in the folder "dir.d" is
// not taken as one. An empty path gives an empty id.
TEST(FileIdTest, Cases) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\out\\NO_NDS.81_A_B_C_D_E.xml", "NO_NDS.81_A_B_C_D_E"},
        {"/out/NO_NDS.8_1_2_3_20210305_GUID.xml", "NO_NDS.8_1_2_3_20210305_GUID"},
        {"/tmp/dir.d/ name ", "name"},
        {"a.b.c", "a.b"},
        {"", ""},
    };
    for (const auto& [path, id] : cases) EXPECT_EQ(FileIdOf(U(path)), U(id)) << path;
}

// StrToInt takes leading spaces and a sign, so " 12" gives 12 and "+3" gives 3. It refuses an
// empty text, a fraction, inner spaces, a lone sign and the 11 digits of "99999999999". Each
// refusal throws EConvertError, whose message quotes the text.
TEST(StrToIntTest, Cases) {
    EXPECT_EQ(StrToInt(U(" 12")), 12);
    EXPECT_EQ(StrToInt(U("+3")), 3);
    EXPECT_EQ(StrToInt(U("-1")), -1);
    for (const char* bad : {"", "1.5", "1 2", "x", "99999999999", "-"}) {
        try {
            StrToInt(U(bad));
            // Reached only when the bad text converted without throwing, so the failure names that
            // text.
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), U("\"") + U(bad) + U("\" не является целым числом"));
        }
    }
}

// The version must be four dot-separated numbers and equal the ORVENDA_VERSION macro given by the
// build.
TEST(VersionTest, ComesFromTheBuild) {
    EXPECT_TRUE(
        QRegularExpression(U("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(ProgramVersion()).hasMatch());
    EXPECT_EQ(ProgramVersion(), QStringLiteral(ORVENDA_VERSION));
}

class SkeletonTest : public BookTest {};

// In these cases a correction of 0 writes no ПризнСвед attribute. A correction above 0 writes
// ПризнСвед8, or ПризнСвед81 for data type 1, as "1" with the last-actual flag and "0" without it.
// The empty book element follows the header only when the flag is off. Data type 1 names it
// КнигаПокупДЛ.
TEST_F(SkeletonTest, CorrectionNumberAndLastActual) {
    struct Case {
        int Corr;
        bool LastActual;
        int DataType;
        const char* Tail;  // after "НомКорр"
    };
    const Case cases[] = {
        {0, false, 0, "\n    КнигаПокуп\n"},
        {0, true, 0, "\n"},
        {2, true, 0, " ПризнСвед8=\"1\"\n"},
        {2, false, 0, " ПризнСвед8=\"0\"\n    КнигаПокуп\n"},
        {1, false, 1, " ПризнСвед81=\"0\"\n    КнигаПокупДЛ\n"},
        {3, true, 1, " ПризнСвед81=\"1\"\n"},
    };
    for (const Case& c : cases) {
        // The three fields are packed into one trace number: correction 3, last actual and data
        // type 1 give 3*10 + 1 + 100 = 131.
        SCOPED_TRACE(c.Corr * 10 + c.LastActual + c.DataType * 100);
        Make(c.Corr, c.LastActual, c.DataType);
        QString expected = Header(c.Corr) + U(c.Tail);
        // Data type 1 reuses the data type 0 header and changes only its index, from 0000080 to
        // 0000081.
        if (c.DataType != 0) expected.replace(U("0000080"), U("0000081"));
        EXPECT_EQ(SavedOutline(), expected);
    }
}

// A kind number that is no kind is refused, never written as another kind's book.
TEST_F(SkeletonTest, LastActualWithCorrectionWritesNoLinesAndNoTotals) {
    // With correction 2 and the last-actual flag, the book takes neither a line nor totals. Write
    // returns false and the totals add no attribute. Neither the log nor the error count records
    // anything, so the refusal is silent.
    Make(2, true);
    Line l;
    l.Seller = U("7701234560/770101001");
    EXPECT_FALSE(Write(l));
    WriteTotals(U("10"));
    EXPECT_EQ(SavedOutline(), Header(2) + U(" ПризнСвед8=\"1\"\n"));
    EXPECT_EQ(Log.Count(), 0);
    EXPECT_EQ(Book->ErrCount(), 0);
}

TEST_F(SkeletonTest, BookElementIsCreatedByTheFirstLineOrTotal) {
    // With the last-actual flag and no correction, Make alone writes no book element. The first
    // line written creates it, carrying the values of a default Line.
    Make(0, true);
    ASSERT_TRUE(Write(Line{}));
    EXPECT_EQ(SavedOutline(),
              Header() + U("\n    КнигаПокуп\n      КнПокСтр НомерПор=\"1\" НомСчФПрод=\"15\" "
                           "ДатаСчФПрод=\"01.02.2021\" СтоимПокупВ=\"120\" СумНДСВыч=\"20\"\n"
                           "        КодВидОпер : 06\n"));
    // A fresh book whose element is created by the totals alone; a total of "0" is still written
    // as the attribute.
    Make(0, true);
    WriteTotals(U("0"));
    EXPECT_EQ(SavedOutline(), Header() + U("\n    КнигаПокуп СумНДСВсКПк=\"0\"\n"));
}

// The bytes of a whole saved file are checked: an XML declaration naming windows-1251, then the
// document in that code page. The Greek capital omega has no byte there and becomes the reference
// &#937;, while "№" is written as itself.
TEST_F(SkeletonTest, SavedBytes) {
    Make();
    Line l;
    l.AccNo = U("A№Ω");  // "№" is in windows-1251, the Greek letter is not
    ASSERT_TRUE(Write(l));
    WriteTotals(U("20"));
    Book->Save();
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" +
        EncodeCp1251(U("<Файл ИдФайл=\"NO_NDS.8_A_B_C_D_E\" ВерсПрог=\"Orvenda, версия ") +
                     ProgramVersion() +
                     U("\" ВерсФорм=\"5.08\">\n"
                       "  <Документ Индекс=\"0000080\" НомКорр=\"0\">\n"
                       "    <КнигаПокуп СумНДСВсКПк=\"20\">\n"
                       "      <КнПокСтр НомерПор=\"1\" НомСчФПрод=\"A№&#937;\" "
                       "ДатаСчФПрод=\"01.02.2021\" СтоимПокупВ=\"120\" СумНДСВыч=\"20\">\n"
                       "        <КодВидОпер>06</КодВидОпер>\n"
                       "      </КнПокСтр>\n"
                       "    </КнигаПокуп>\n"
                       "  </Документ>\n"
                       "</Файл>\n"));
    // The comparison is made after decoding, so a mismatch shows as text. The byte check below
    // then shows that the file really is in windows-1251 and not in UTF-8.
    EXPECT_EQ(DecodeCodePage(bytes, 1251), DecodeCodePage(expected, 1251));
    EXPECT_TRUE(bytes.contains("\xD4\xE0\xE9\xEB"));  // "Файл" in windows-1251
    // Read back, the references give the characters again.
    EXPECT_TRUE(SavedOutline().contains(U("НомСчФПрод=\"A№Ω\"")));
    // Nothing but the saved file is left in the folder.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(Path()).fileName()});
}

// The angle brackets, the ampersand, the quotes and the emoji come back unchanged once the file is
// saved and read again.
TEST_F(SkeletonTest, MarkupCharactersAreEscaped) {
    Make();
    Line l;
    l.AccNo = U("<a & \"b\"> 😀");  // a character beyond the 16-bit range as well
    ASSERT_TRUE(Write(l));
    EXPECT_TRUE(SavedOutline().contains(U("НомСчФПрод=\"<a & \"b\"> 😀\"")));
}

// Every one of the 1500 lines must come back, its НомерПор running from 1 to 1500 in the order
// written, with none lost or repeated.
TEST_F(SkeletonTest, ManyLinesStreamInOrderAndTheCurrentLineIsSaved) {
    Make();
    const int n = 1500;
    for (int i = 1; i <= n; ++i) {
        Line l;
        l.No = QString::number(i);
        // The last line, with a party, is still the current one when the document is saved.
        if (i == n) l.Seller = U("500100732259");
        ASSERT_TRUE(Write(l));
    }
    const QString outline = SavedOutline();
    // globalMatch walks the outline from start to end, so the numbers are collected in document
    // order.
    const QStringList numbers = [&] {
        QStringList out;
        QRegularExpression re(U("НомерПор=\"(\\d+)\""));
        for (auto it = re.globalMatch(outline); it.hasNext();) out << it.next().captured(1);
        return out;
    }();
    ASSERT_EQ(numbers.size(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(numbers[i], QString::number(i + 1));
    // The 12-digit seller number is written as ИННФЛ under СведИП, which sits under СвПрод inside
    // the line element.
    EXPECT_TRUE(outline.endsWith(U("        СвПрод\n          СведИП ИННФЛ=\"500100732259\"\n")));
    // Saving again gives the same bytes.
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    Book->Save();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
}

// Writes "old" at the path and checks that a failed save leaves it so.
class SaveFailureTest : public BookTest {
protected:
    // Save must throw EXMLWriteError whose message begins with the quoted target path and ": ",
    // with the cause after it. An exception of any other type escapes and fails the test.
    void ExpectSaveFails() {
        try {
            Book->Save();
            ADD_FAILURE() << "Save did not fail";
        } catch (const EXMLWriteError& e) {
            EXPECT_TRUE(
                e.Message().startsWith(U("Не удалось сохранить XML файл \"") + Path() + U("\": ")))
                << e.what();
        }
    }
};

// The folder is made read-only for its owner so that the save can create nothing there. If the
// probe still opens, this user can write anyway. Write permission is then given back before
// skipping, so the folder is not left locked.
TEST_F(SaveFailureTest, ReadOnlyFolderKeepsTheOldFile) {
    {
        QFile old(Path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    Make();
    ASSERT_TRUE(Write(Line{}));
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(Dir.filePath(U("probe")));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "the folder stays writable for this user";
    }
    ExpectSaveFails();
    // Write permission is given back before the checks, so the folder is not left read-only even
    // if an ASSERT below returns.
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile old(Path());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // The target still reads "old" and no other file appeared, so the failed save neither replaced
    // the target nor left anything beside it.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(Path()).fileName()});
}

// The target path is a folder that holds a file. The save must fail and leave both the folder and
// the file in place.
TEST_F(SaveFailureTest, TargetThatIsAFolderStaysIntact) {
    ASSERT_TRUE(QDir(Dir.path()).mkpath(Path()));
    {
        QFile inner(Path() + U("/inner.txt"));
        ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
        inner.write("x");
    }
    Make();
    ASSERT_TRUE(Write(Line{}));
    ExpectSaveFails();
    EXPECT_TRUE(QFileInfo(Path()).isDir());
    EXPECT_TRUE(QFileInfo::exists(Path() + U("/inner.txt")));
    // QDir::Files lists no folders, so the target folder is not listed and the list must be empty:
    // no stray file was left.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// The system refuses a file past N bytes (a file size limit: a full disk as the writer meets
// it, for the superuser too). The last buffered bytes fail to go out: the save fails with the
// system's error number instead of putting an empty or cut file in place of the old one.
TEST_F(SaveFailureTest, WriteThatFailsPartWayKeepsTheOldFile) {
    // A first save measures the full file size. The limit is then set one byte below it, so the
    // second save runs out of room on its last bytes.
    Make();
    ASSERT_TRUE(Write(Line{}));
    Book->Save();
    const qint64 whole = QFileInfo(Path()).size();
    ASSERT_GT(whole, 100);
    {
        QFile old(Path());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    Make();
    ASSERT_TRUE(Write(Line{}));
    // On passing RLIMIT_FSIZE the process would otherwise be ended by SIGXFSZ. Ignored, the signal
    // leaves the failing write to return EFBIG instead. The old handler is kept so it can be put
    // back.
    const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    // For example, a 900-byte file gets a limit of 899; the ASSERT above guarantees more than 100
    // bytes.
    limit.rlim_cur = rlim_t(whole - 1);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int errorNumber = 0;
    try {
        Book->Save();
        ADD_FAILURE() << "Save did not fail";
    } catch (const EXMLWriteError& e) {
        errorNumber = e.Errno();
        // Folder() on the error must name the folder that holds the target.
        EXPECT_EQ(e.Folder(), Dir.path());
    }
    // The limit and the handler are put back before any ASSERT below can return, so the rest of
    // the run can write files again.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, ignored);
    EXPECT_EQ(errorNumber, EFBIG);
    QFile old(Path());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(Path()).fileName()});
}

// The fixture's folder is removed before Make, so the save has nowhere to write. It must fail
// without creating the target.
TEST_F(SaveFailureTest, MissingFolder) {
    ASSERT_TRUE(QDir(Dir.path()).rmdir(Dir.path()));
    Make();
    ExpectSaveFails();
    EXPECT_FALSE(QFileInfo::exists(Path()));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Every kind in every version: the version's text and the kind's names, the lines as in 5.08.
TEST_F(SkeletonTest, EachVersionWritesItsVersionText) {
    // Every pair of kind and version is tried. Settings.Format selects the version, and Format
    // points at the kind's format only while Make runs. It is set back to null before the line is
    // written.
    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            Settings.Format = version;
            const TBookFormat& f = BookFormatOf(kind, version);
            Format = &f;
            Make();
            Format = nullptr;
            ASSERT_TRUE(Write(Line()));
            const QString outline = SavedOutline();
            // The outline must begin with the version text, the kind's index, its book element and
            // its line element, in that order, with the first line numbered 1.
            EXPECT_TRUE(outline.startsWith(
                U("Файл ИдФайл=\"NO_NDS.8_A_B_C_D_E\" ВерсПрог=\"Orvenda, версия ") +
                ProgramVersion() + U("\" ВерсФорм=\"") + VersionText(version) +
                U("\"\n  Документ Индекс=\"") + QString::fromLatin1(f.Index) +
                U("\" НомКорр=\"0\"\n    ") + QString::fromUtf8(f.BookElement) + U("\n      ") +
                QString::fromUtf8(f.LineElement) + U(" НомерПор=\"1\"")))
                << outline.toStdString();
        }
}

}  // namespace
}  // namespace orv
