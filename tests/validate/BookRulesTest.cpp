// The tax service's rules beyond the schema, on minimal breaks of a clean book.
#include <gtest/gtest.h>

#include "support/CaseNames.h"
#include "support/TestBooks.h"
#include "validate/BookRules.h"
#include "validate/XSDValidator.h"

namespace orv {
namespace {

using testbooks::CleanBook;
using testbooks::FileId;

// Parses the text with the validator's parser and runs CheckBookRules on the document it holds. A
// parse failure is recorded but does not stop the test, so the rules still run. The path defaults
// to empty, and CleanBooksPass shows that an empty path turns off the file-name comparison.
QStringList Reasons(const QString& xml, const QString& path = QString()) {
    TXSDValidator v;
    EXPECT_TRUE(v.ParseXml(xml)) << v.Error().toStdString();
    return CheckBookRules(v.XmlDoc(), path);
}

// The book element and its lines taken out of a clean book.
QString WithoutBook(BookKind kind) {
    QString xml = CleanBook(kind);
    const QString name = kind == BookKind::PurchaseBook ? QStringLiteral("КнигаПокуп")
                                                        : QStringLiteral("КнигаПокупДЛ");
    // The search is for "    <" plus the name plus a space. That finds only the indented opening
    // tag: looking for КнигаПокуп cannot land on "<КнигаПокупДЛ " or on a closing tag.
    const qsizetype from = xml.indexOf(QStringLiteral("    <") + name + QLatin1Char(' '));
    const QString end = QStringLiteral("</") + name + QStringLiteral(">\n");
    // Removes everything from the opening tag's indent through the newline after the first
    // matching closing tag. "</КнигаПокуп>\n" cannot match "</КнигаПокупДЛ>\n", so each kind loses
    // only its own element.
    xml.remove(from, xml.indexOf(end) + end.size() - from);
    return xml;
}

TEST(BookRules, CleanBooksPass) {
    for (BookKind kind : {BookKind::PurchaseBook, BookKind::AdditionalSheet}) {
        // With a path, ИдФайл is compared to the file's base name, so "/out/<FileId>.xml" must
        // give no reason for either clean book.
        EXPECT_EQ(Reasons(CleanBook(kind), QStringLiteral("/out/") + FileId(kind) + ".xml"),
                  QStringList());
        EXPECT_EQ(Reasons(CleanBook(kind)), QStringList());  // no file name to compare
    }
    // Correction 3 whose earlier data are current: the flag "1" and no book.
    QString current = WithoutBook(BookKind::PurchaseBook);
    // Raises the correction number from 0 to 3 and adds ПризнСвед8 "1" to the book that has no
    // book element. Per the file's comment, this is the combination the rules accept.
    current.replace(QStringLiteral("НомКорр=\"0\""),
                    QStringLiteral("НомКорр=\"3\" ПризнСвед8=\"1\""));
    EXPECT_EQ(Reasons(current), QStringList());
    // Correction 1 with new data: the flag "0" and the book.
    QString corrected = CleanBook(BookKind::AdditionalSheet);
    // The additional sheet carries its flag as ПризнСвед81, not ПризнСвед8. A flag of "0" goes
    // with the book element kept.
    corrected.replace(QStringLiteral("НомКорр=\"0\""),
                      QStringLiteral("НомКорр=\"1\" ПризнСвед81=\"0\""));
    EXPECT_EQ(Reasons(corrected), QStringList());
    // Another document altogether.
    EXPECT_EQ(Reasons(QStringLiteral("<Другой/>")), QStringList());
}

TEST(BookRules, IdentifierMustBeTheFileName) {
    const QString id = FileId(BookKind::PurchaseBook);
    // The base name "renamed" differs from the identifier, which gives exactly one reason quoting
    // both values.
    EXPECT_EQ(Reasons(CleanBook(BookKind::PurchaseBook), QStringLiteral("/out/renamed.xml")),
              QStringList{QStringLiteral("Файл: ИдФайл \"%1\" не совпадает с именем файла "
                                         "\"renamed\"")
                              .arg(id)});
    // Only the last extension goes: the "." of the prefix stays.
    EXPECT_EQ(Reasons(CleanBook(BookKind::PurchaseBook), QStringLiteral("/out/") + id + ".xml.bak"),
              QStringList{QStringLiteral("Файл: ИдФайл \"%1\" не совпадает с именем файла "
                                         "\"%1.xml\"")
                              .arg(id)});
}

// One minimal break of a clean book, or of a book with its element removed. From must be replaced
// by To, and Reason is the only reason expected afterwards.
struct TRuleCase {
    const char* Name;
    BookKind Kind;
    bool WithoutBook;
    const char* From;
    const char* To;
    const char* Reason;  // empty: the rule stays silent
};

// An empty To deletes From. An empty Reason checks that a rule stays quiet, for example for
// operation 14 without a seller, or for both correction attributes given together. In "flag on the
// first filing", "000" still counts as correction 0.
const TRuleCase kRuleCases[] = {
    {"correction without flag", BookKind::PurchaseBook, false, "НомКорр=\"0\"", "НомКорр=\"1\"",
     "Документ: при НомКорр 1 обязателен ПризнСвед8"},
    {"flag on the first filing", BookKind::AdditionalSheet, false, "НомКорр=\"0\"",
     "НомКорр=\"000\" ПризнСвед81=\"0\"",
     "Документ: ПризнСвед81 указывается только при НомКорр, не равном 0"},
    {"flag 1 with a book", BookKind::PurchaseBook, false, "НомКорр=\"0\"",
     "НомКорр=\"2\" ПризнСвед8=\"1\"",
     "Документ: при ПризнСвед8 \"1\" элемент КнигаПокуп не указывается"},
    {"flag 0 without a book", BookKind::AdditionalSheet, true, "НомКорр=\"0\"",
     "НомКорр=\"2\" ПризнСвед81=\"0\"",
     "Документ: при ПризнСвед81 \"0\" обязателен элемент КнигаПокупДЛ"},
    {"correction number without its date", BookKind::PurchaseBook, false,
     "ДатаСчФПрод=\"05.04.2021\"", "ДатаСчФПрод=\"05.04.2021\" НомИспрСчФ=\"1\"",
     "КнПокСтр, НомерПор 1: НомИспрСчФ и ДатаИспрСчФ указываются вместе"},
    {"correction date without its number", BookKind::AdditionalSheet, false,
     "ДатаСчФПрод=\"05.04.2021\"", "ДатаСчФПрод=\"05.04.2021\" ДатаИспрСчФ=\"06.04.2021\"",
     "КнПокДЛСтр, НомерПор 1: НомИспрСчФ и ДатаИспрСчФ указываются вместе"},
    {"both correction attributes", BookKind::PurchaseBook, false, "ДатаСчФПрод=\"05.04.2021\"",
     "ДатаСчФПрод=\"05.04.2021\" НомИспрСчФ=\"1\" ДатаИспрСчФ=\"06.04.2021\"", ""},
    {"corrective correction without its date", BookKind::AdditionalSheet, false,
     " ДатаИспрКСчФ=\"02.03.2024\"", "",
     "КнПокДЛСтр, НомерПор 2: НомИспрКСчФ и ДатаИспрКСчФ указываются вместе"},
    {"corrective invoice date without its number", BookKind::PurchaseBook, false,
     "НомКСчФПрод=\"7\" ", "",
     "КнПокСтр, НомерПор 2: при ДатаКСчФПрод, НомИспрКСчФ или ДатаИспрКСчФ обязателен "
     "НомКСчФПрод"},
    {"corrective invoice number without its date", BookKind::PurchaseBook, false,
     " ДатаКСчФПрод=\"01.03.2024\"", "",
     "КнПокСтр, НомерПор 2: при НомКСчФПрод, НомИспрКСчФ или ДатаИспрКСчФ обязательна "
     "ДатаКСчФПрод"},
    {"operation 01 without a seller", BookKind::PurchaseBook, false,
     "        <СвПрод>\n          <СведЮЛ ИННЮЛ=\"7701234560\" КПП=\"770101001\"/>\n"
     "        </СвПрод>\n",
     "", "КнПокСтр, НомерПор 1: при КодВидОпер 01 обязателен СвПрод"},
    {"operation 13 without a seller", BookKind::AdditionalSheet, false,
     "<КодВидОпер>06</КодВидОпер>", "<КодВидОпер>06</КодВидОпер><КодВидОпер>13</КодВидОпер>",
     "КнПокДЛСтр, НомерПор 2: при КодВидОпер 13 обязателен СвПрод"},
    {"operation 05 without a seller", BookKind::PurchaseBook, false, "<КодВидОпер>06</КодВидОпер>",
     "<КодВидОпер>05</КодВидОпер>", "КнПокСтр, НомерПор 2: при КодВидОпер 05 обязателен СвПрод"},
    {"operation 14 without a seller", BookKind::PurchaseBook, false, "<КодВидОпер>06</КодВидОпер>",
     "<КодВидОпер>14</КодВидОпер>", ""},
};

// Lets gtest show a case by its Name instead of its raw bytes.
void PrintTo(const TRuleCase& c, std::ostream* os) { *os << c.Name; }

class BookRule : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(BookRule, FiresOnItsBreakOnly) {
    const TRuleCase& c = GetParam();
    QString xml = c.WithoutBook ? WithoutBook(c.Kind) : CleanBook(c.Kind);
    const QString from = QString::fromUtf8(c.From);
    // From must occur exactly once, so the break changes one place. If a fixture edit duplicates
    // or drops that text, the case stops instead of testing something else.
    ASSERT_EQ(xml.count(from), 1) << c.Name;
    xml.replace(from, QString::fromUtf8(c.To));
    const QString reason = QString::fromUtf8(c.Reason);
    // The path matches the identifier, so only the broken rule can add a reason.
    EXPECT_EQ(Reasons(xml, QStringLiteral("/out/") + FileId(c.Kind) + ".xml"),
              reason.isEmpty() ? QStringList() : QStringList{reason})
        << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Rules, BookRule, ::testing::ValuesIn(kRuleCases), test::NameFromPrint());

TEST(BookRules, EveryBrokenRuleIsListedInDocumentOrder) {
    QString xml = CleanBook(BookKind::PurchaseBook);
    xml.replace(QStringLiteral("НомКорр=\"0\""), QStringLiteral("НомКорр=\"4\""));
    xml.replace(QStringLiteral("НомерПор=\"2\""),
                QStringLiteral("НомерПор=\"20\" НомИспрСчФ=\"2\""));
    xml.replace(QStringLiteral("<КодВидОпер>06<"), QStringLiteral("<КодВидОпер>02<"));
    EXPECT_EQ(Reasons(xml),
              (QStringList{QStringLiteral("Документ: при НомКорр 4 обязателен ПризнСвед8"),
                           QStringLiteral("КнПокСтр, НомерПор 20: НомИспрСчФ и ДатаИспрСчФ "
                                          "указываются вместе"),
                           QStringLiteral("КнПокСтр, НомерПор 20: при КодВидОпер 02 обязателен "
                                          "СвПрод")}));
}

}  // namespace
}  // namespace orv
