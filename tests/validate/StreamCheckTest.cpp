// The check as the file streams: every problem carries the book line it lies in, whatever the
// size of the pieces the bytes arrive in.
#include <gtest/gtest.h>

#include "common/CodePage.h"
#include "support/TestBooks.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/StreamCheck.h"
#include "validate/XSDValidator.h"

namespace orv {
namespace {

using testbooks::CleanBook;

// Each problem as "НомерПор|" and its text.
QStringList Problems(const QString& xml, size_t chunk, bool rules) {
    TXSDValidator v;
    EXPECT_TRUE(v.AddXsd(DecodeCodePage(SchemaBytes(BookKind::PurchaseBook), 1251)));
    TStreamCheck check(v.Schema(), QString(), true);
    const QByteArray bytes = xml.toUtf8();
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(chunk))
        check.Feed(bytes.constData() + at,
                   size_t(std::min<qsizetype>(qsizetype(chunk), bytes.size() - at)));
    check.Finish();
    EXPECT_EQ(check.ParseError(), QString());
    QStringList out;
    for (const TCheckProblem& p : rules ? check.RuleProblems() : check.SchemaErrors())
        out << p.LineNo + QLatin1Char('|') + p.Text;
    return out;
}

TEST(StreamCheck, ProblemsNameTheirBookLine) {
    const struct {
        const char* Name;
        const char* From;
        const char* To;
        bool Rules;
        QStringList Expected;
    } cases[] = {
        {"an attribute of line 1",
         "НомСчФПрод=\"123\"",
         "НомСчФПрод=\"\"",
         false,
         {QStringLiteral("1|Element 'КнПокСтр', attribute 'НомСчФПрод'")}},
        // Noticed at the line's next child, still inside it.
        {"a missing child of line 1",
         "        <КодВидОпер>01</КодВидОпер>\n",
         "",
         false,
         {QStringLiteral("1|Element 'ДокПдтвУпл': This element is not expected")}},
        // Noticed at the line's end tag.
        {"a missing child of line 2",
         "        <КодВидОпер>06</КодВидОпер>\n",
         "",
         false,
         {QStringLiteral("2|Element 'КнПокСтр': Missing child element")}},
        {"the book's total",
         " СумНДСВсКПк=\"300.3\"",
         "",
         false,
         {QStringLiteral("|Element 'КнигаПокуп': The attribute 'СумНДСВсКПк' is required")}},
        {"a rule of line 2",
         " ДатаИспрКСчФ=\"02.03.2024\"",
         "",
         true,
         {QStringLiteral("2|КнПокСтр, НомерПор 2: НомИспрКСчФ и ДатаИспрКСчФ указываются вместе")}},
        {"a seller missing on line 1",
         "<СвПрод>\n          <СведЮЛ ИННЮЛ=\"7701234560\" "
         "КПП=\"770101001\"/>\n        </СвПрод>\n        ",
         "",
         true,
         {QStringLiteral("1|КнПокСтр, НомерПор 1: при КодВидОпер 01 обязателен СвПрод")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QString xml = CleanBook(BookKind::PurchaseBook);
        ASSERT_EQ(xml.count(QString::fromUtf8(c.From)), 1);
        xml.replace(QString::fromUtf8(c.From), QString::fromUtf8(c.To));
        for (size_t chunk : {size_t(1), size_t(7), size_t(1) << 20}) {
            const QStringList found = Problems(xml, chunk, c.Rules);
            ASSERT_EQ(found.size(), c.Expected.size()) << found.join("\n").toStdString();
            for (qsizetype i = 0; i < found.size(); ++i)
                EXPECT_TRUE(found[i].startsWith(c.Expected[i]))
                    << chunk << ": " << found[i].toStdString();
        }
    }
    EXPECT_EQ(Problems(CleanBook(BookKind::PurchaseBook), 5, false), QStringList());
    EXPECT_EQ(Problems(CleanBook(BookKind::PurchaseBook), 5, true), QStringList());
}

TEST(StreamCheck, BrokenAndEmptyDocuments) {
    const struct {
        const char* Xml;
        const char* Error;
    } cases[] = {
        {"", "Document is empty"},
        {"<a>", "Строка 1: "},
        {"<a></b>", "Строка 1: Opening and ending tag mismatch"},
        {"<a>\n\x01</a>", "Строка 2: "},
    };
    for (const auto& c : cases) {
        TStreamCheck check(nullptr, QString());
        check.Feed(c.Xml, std::strlen(c.Xml));
        check.Finish();
        EXPECT_TRUE(check.ParseError().contains(QString::fromUtf8(c.Error)))
            << c.Xml << ": " << check.ParseError().toStdString();
        EXPECT_FALSE(check.Valid());
    }
}

}  // namespace
}  // namespace orv
