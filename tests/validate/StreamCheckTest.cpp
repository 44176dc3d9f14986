// The check as the file streams: every problem carries the book line it lies in, whatever the
// size of the pieces the bytes arrive in.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <optional>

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

// Every well-formedness error is told in Russian with the file's line, libxml2's text after it
// in parentheses; bytes that never began an element are said to be no XML at all.
TEST(StreamCheck, BrokenAndEmptyDocumentsInRussian) {
    const struct {
        const char* Xml;
        const char* Sentence;  // what the error begins with
        const char* Libxml;    // libxml2's text, in parentheses after it
    } cases[] = {
        {"", "Строка 1: Файл не является документом XML: в нем нет ни одного элемента XML (",
         "Document is empty"},
        {"Просто текст, а не XML.\n",
         "Строка 1: Файл не является документом XML: в нем нет ни одного элемента XML (", ""},
        {"PK\x03\x04\x14\x00\x06\x00",  // a workbook named .xml
         "Строка 1: Файл не является документом XML: в нем нет ни одного элемента XML (", ""},
        {"<a>\n<b>",
         "Строка 2: Документ XML построен неверно: файл обрывается: не хватает "
         "закрывающих тегов (",
         ""},
        {"<a>x</a",
         "Строка 1: Документ XML построен неверно: тег записан неверно: нет знака "
         "\">\" в его конце, или значение атрибута не заключено в кавычки (",
         "expected '>'"},
        {"<a>\n<b></c></a>",
         "Строка 2: Документ XML построен неверно: закрывающий тег не "
         "совпадает с открытым элементом (",
         "Opening and ending tag mismatch: b line 2 and c"},
        {"<a/>\n<b/>",
         "Строка 2: Документ XML построен неверно: после закрытия корневого "
         "элемента в файле есть еще текст или элементы (",
         "Extra content at the end of the document"},
        {"<a x=\"1\" x=\"2\"/>",
         "Строка 1: Документ XML построен неверно: атрибут указан в элементе дважды (",
         "Attribute x redefined"},
        {"<a x=\"1/>", "Строка 1: Документ XML построен неверно: тег записан неверно: ",
         "Couldn't find end of Start Tag a"},
        {"<a>Рога & копыта</a>",
         "Строка 1: Документ XML построен неверно: после знака \"<\" или \"&\" нет имени (", ""},
        {"<a>&zz;</a>",
         "Строка 1: Документ XML построен неверно: знак \"&\" не начинает известную ссылку (",
         "Entity 'zz' not defined"},
        {"<a><!-- x </a>",
         "Строка 1: Документ XML построен неверно: комментарий не закрыт или содержит \"--\" (",
         ""},
        {"<a>\n\x01</a>",
         "Строка 2: Документ XML построен неверно: в файле есть недопустимый в XML символ (", ""},
        {"<x:a/>",
         "Строка 1: Документ XML построен неверно: префикс пространства имен не "
         "объявлен (",
         "Namespace prefix x on a is not defined"},
        {"<?xml version=\"1.0\" encoding=\"koi9\"?><a/>",
         "Строка 1: Документ XML построен неверно: кодировка, указанная в заголовке файла, не "
         "поддерживается (",
         ""},
    };
    for (const auto& c : cases) {
        TStreamCheck check(nullptr, QString());
        check.Feed(c.Xml, std::strlen(c.Xml));
        check.Finish();
        const QString error = check.ParseError();
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.Sentence)))
            << c.Xml << ": " << error.toStdString();
        EXPECT_TRUE(error.endsWith(QLatin1Char(')'))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Libxml))) << error.toStdString();
        EXPECT_FALSE(check.Valid());
    }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A book of `lines` lines made of the clean book's two lines; edit(i, line) may break line i.
// Returned in the three parts the writer gives: head, lines, tail (windows-1251).
struct Parts {
    QByteArray Head, Lines, Tail;
    std::vector<qint64> Starts;  // where each line begins in Lines, as a writer records it
    QByteArray Whole() const { return Head + Lines + Tail; }
};
Parts MakeBook(int lines, const std::function<void(int, QString&)>& edit,
               const std::function<void(QString&)>& editHeadAndTail = {}) {
    const QString xml = CleanBook(BookKind::PurchaseBook);
    const qsizetype linesAt = xml.indexOf(QStringLiteral("      <КнПокСтр"));
    const qsizetype secondAt = xml.indexOf(QStringLiteral("      <КнПокСтр"), linesAt + 1);
    const qsizetype tailAt = xml.indexOf(QStringLiteral("    </КнигаПокуп>"));
    QString head = xml.left(linesAt), tail = xml.mid(tailAt);
    if (editHeadAndTail) {
        editHeadAndTail(head);
        editHeadAndTail(tail);
    }
    const QString templates[2] = {xml.mid(linesAt, secondAt - linesAt),
                                  xml.mid(secondAt, tailAt - secondAt)};
    QByteArray body;
    std::vector<qint64> starts;
    for (int i = 1; i <= lines; ++i) {
        QString line = templates[i % 2];
        line.replace(QRegularExpression(QStringLiteral("НомерПор=\"\\d+\"")),
                     QStringLiteral("НомерПор=\"%1\"").arg(i));
        if (edit) edit(i, line);
        starts.push_back(body.size());
        body += EncodeCp1251(line);
    }
    return {EncodeCp1251(head), body, EncodeCp1251(tail), starts};
}

TCheckResult WholeCheck(const QByteArray& bytes, const QString& path) {
    TXSDValidator v;
    EXPECT_TRUE(v.AddXsd(DecodeCodePage(SchemaBytes(BookKind::PurchaseBook), 1251)));
    TStreamCheck check(v.Schema(), path);
    check.Feed(bytes.constData(), size_t(bytes.size()));
    check.Finish();
    return ResultOf(check);
}

// The lines in two files, cut at `cut` bytes (anywhere, even inside a line), with the line
// starts recorded (all of them, unless given).
std::optional<TCheckResult> HalvesCheck(const Parts& parts, const QString& path, QTemporaryDir& dir,
                                        qsizetype cut,
                                        const std::vector<qint64>* starts = nullptr) {
    TBookText text{parts.Head, {}, parts.Tail, starts != nullptr ? *starts : parts.Starts};
    const QByteArray pieces[2] = {parts.Lines.left(cut), parts.Lines.mid(cut)};
    for (int k = 0; k < 2; ++k) {
        QFile f(dir.filePath(QString("lines%1").arg(k)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pieces[k]);
        text.LineFiles.push_back({f.fileName(), pieces[k].size()});
    }
    return CheckInHalves(DecodeCodePage(SchemaBytes(BookKind::PurchaseBook), 1251), path, text);
}

void ExpectSameProblems(const std::vector<TCheckProblem>& a, const std::vector<TCheckProblem>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].Line, b[i].Line);
        EXPECT_EQ(a[i].LineNo, b[i].LineNo);
        EXPECT_EQ(a[i].Text, b[i].Text);
    }
}

// Checked in two halves at once, a document gives what one check of the whole gives: the
// problems of its head and tail once, those of each half at their lines of the whole text, in
// order, and no more than the check keeps.
TEST(StreamCheckHalves, GiveWhatOneCheckOfTheWholeGives) {
    const QString path = QStringLiteral("/out/") + testbooks::FileId(BookKind::PurchaseBook) +
                         QStringLiteral(".xml");
    auto broken = [](int i, QString& line) {
        if (i % 5 == 1) line.replace(QStringLiteral("НомСчФПрод=\"123\""), "НомСчФПрод=\"\"");
        if (i % 7 == 0) line.replace(QStringLiteral(" ДатаИспрКСчФ=\"02.03.2024\""), "");
        if (i % 11 == 1)
            line.replace(QRegularExpression(QStringLiteral("<СвПрод>.*</СвПрод>\n        "),
                                            QRegularExpression::DotMatchesEverythingOption),
                         QString());
    };
    // A rule broken in the head (the flag without a correction) and one at the document's end
    // (a book under flag "1"); a schema error at the book's start tag.
    auto flagged = [](QString& text) {
        text.replace(QStringLiteral("НомКорр=\"0\""),
                     QStringLiteral("НомКорр=\"0\" ПризнСвед8=\"1\""));
        text.replace(QStringLiteral(" СумНДСВсКПк=\"300.3\""), QString());
    };
    const struct {
        const char* what;
        Parts parts;
        QString path;
    } cases[] = {
        {"a clean book", MakeBook(60, {}), path},
        {"problems in both halves", MakeBook(60, broken), path},
        {"problems in head, halves and tail", MakeBook(61, broken, flagged),
         QStringLiteral("/out/other.xml")},
        {"more problems than are kept",
         MakeBook(1500,
                  [](int, QString& line) {
                      line.replace(QStringLiteral("НомСчФПрод=\"12"), "НомСчФПрод=\"\" x=\"");
                  }),
         path},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TCheckResult whole = WholeCheck(c.parts.Whole(), c.path);
        ASSERT_EQ(whole.ParseError, QString());
        for (qsizetype cut :
             {qsizetype(0), qsizetype(1), c.parts.Lines.size() / 3, c.parts.Lines.size() - 5}) {
            SCOPED_TRACE(cut);
            const std::optional<TCheckResult> halves = HalvesCheck(c.parts, c.path, dir, cut);
            ASSERT_TRUE(halves.has_value());
            EXPECT_EQ(halves->ParseError, whole.ParseError);
            ExpectSameProblems(halves->SchemaErrors, whole.SchemaErrors);
            ExpectSameProblems(halves->RuleProblems, whole.RuleProblems);
        }
        // Halved where the writer recorded a line start, not in the middle: one at a third.
        const std::vector<qint64> third{c.parts.Starts[c.parts.Starts.size() / 3]};
        const std::optional<TCheckResult> atThird =
            HalvesCheck(c.parts, c.path, dir, c.parts.Lines.size() / 2, &third);
        ASSERT_TRUE(atThird.has_value());
        ExpectSameProblems(atThird->SchemaErrors, whole.SchemaErrors);
        ExpectSameProblems(atThird->RuleProblems, whole.RuleProblems);
    }
    // Problems of every kind were met, and the cap.
    const TCheckResult many = WholeCheck(MakeBook(61, broken, flagged).Whole(), "/out/other.xml");
    EXPECT_GE(many.SchemaErrors.size(), 5u);
    EXPECT_GE(many.RuleProblems.size(), 8u);
    EXPECT_TRUE(many.RuleProblems.front().Text.startsWith(QString::fromUtf8("Файл:")));
    EXPECT_TRUE(many.RuleProblems.back().Text.startsWith(QString::fromUtf8("Документ:")));
    EXPECT_EQ(WholeCheck(cases[3].parts.Whole(), path).SchemaErrors.size(), TStreamCheck::kMaxKept);
}

// What the halves cannot tell is left to a check of the whole: a half that is not well-formed,
// lines too few to halve, a file that cannot be read.
TEST(StreamCheckHalves, LeaveToTheWholeWhatTheyCannotTell) {
    QTemporaryDir dir;
    const Parts broken = MakeBook(40, [](int i, QString& line) {
        if (i == 30) line.replace(QStringLiteral("</КодВидОпер>"), QStringLiteral("</Код>"));
    });
    EXPECT_FALSE(HalvesCheck(broken, QString(), dir, 100).has_value());
    EXPECT_FALSE(HalvesCheck(MakeBook(1, {}), QString(), dir, 10).has_value());
    // No line start recorded inside the lines: nothing to halve at.
    const std::vector<qint64> none{0};
    EXPECT_FALSE(HalvesCheck(MakeBook(40, {}), QString(), dir, 100, &none).has_value());
    TBookText missing{MakeBook(40, {}).Head, {{dir.filePath("none"), 5000}}, {}, {2500}};
    EXPECT_FALSE(
        CheckInHalves(DecodeCodePage(SchemaBytes(BookKind::PurchaseBook), 1251), QString(), missing)
            .has_value());
}

}  // namespace
}  // namespace orv
