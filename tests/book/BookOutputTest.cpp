// The serialized form of a book line: escaping and encoding of every kind of character, the
// end of a text at U+0000, and the indentation of nested elements.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "book/BookOutput.h"
#include "common/CodePage.h"
#include "support/TestKit.h"

namespace orv {
namespace {

using test::U;

TEST(BookOutputTest, LineEscapingAndLayoutAreThoseOfLibxml2) {
    struct Case {
        QString Text;
        const char* Attribute;  // as written in an attribute value (UTF-8 here)
        const char* Content;    // as written as an element's text
    };
    const Case cases[] = {
        {U("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'", "a&lt;b&gt;&amp;\"c'"},
        {U("tab\there\nlf\rcr"), "tab&#9;here&#10;lf&#13;cr", "tab\there\nlf&#13;cr"},
        // Characters XML 1.0 cannot carry become spaces.
        {QString(QChar(0x01)) + U("x") + QChar(0x1F) + QChar(0xFFFE), " x  ", " x  "},
        // A text ends at U+0000.
        {U("до") + QChar(0) + U("после"), "до", "до"},
        // Outside windows-1251 (U+0098 is its one unassigned byte): decimal references.
        {U("Ω€№") + QChar(0x0098) + QChar(0xFFFD), "&#937;€№&#152;&#65533;",
         "&#937;€№&#152;&#65533;"},
        {U("😀"), "&#128512;", "&#128512;"},
        // A lone surrogate half becomes "?".
        {U("a") + QChar(0xD800) + U("b") + QChar(0xDC00), "a?b?", "a?b?"},
    };
    TXMLBookOutput out;
    out.NewLine("КнигаПокуп", "КнПокСтр");
    const TXmlName t("T");
    QString expected = U("      <КнПокСтр");
    QString children;
    int i = 0;
    // Every case also after a long run of plain text (long texts are encoded in place).
    for (const QString& lead : {QString(), QString(70, QLatin1Char('x'))})
        for (const Case& c : cases) {
            const QByteArray name = "A" + QByteArray::number(i++);
            out.LineAttr(TXmlName(name.constData()), lead + c.Text);
            out.LineText(t, lead + c.Text);
            expected +=
                U(" ") + QString::fromLatin1(name) + U("=\"") + lead + U(c.Attribute) + U("\"");
            children += U("        <T>") + lead + U(c.Content) + U("</T>\n");
        }
    // Setting an attribute again keeps its place.
    out.LineAttr(TXmlName("A0"), U("x"));
    expected.replace(U("A0=\"a&lt;b&gt;&amp;&quot;c'\""), U("A0=\"x\""));
    // A child's nested elements; an attribute set again keeps its place there too, and those
    // after it follow its new length.
    out.Child(TXmlName("P"));
    out.Nested(TXmlName("Q"));
    out.ChildAttr(TXmlName("x"), U("1"));
    out.ChildAttr(TXmlName("y"), U("2"));
    out.ChildAttr(TXmlName("x"), U("<10>"));
    out.ChildAttr(TXmlName("y"), U("22"));
    out.ChildAttr(TXmlName("z"), U("3"));
    out.Nested(TXmlName("R"));
    out.LineText(TXmlName("E"), QString());
    expected += U(">\n") + children +
                U("        <P>\n"
                  "          <Q x=\"&lt;10&gt;\" y=\"22\" z=\"3\"/>\n"
                  "          <R/>\n"
                  "        </P>\n"
                  "        <E></E>\n"
                  "      </КнПокСтр>\n");
    // A second line of the same book follows the first one; it is saved while still being
    // written, its child still open.
    out.NewLine("КнигаПокуп", "КнПокСтр");
    out.Child(TXmlName("P"));
    out.LineAttr(TXmlName("N"), U("2"));
    expected += U("      <КнПокСтр N=\"2\">\n        <P/>\n      </КнПокСтр>\n");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    ASSERT_TRUE(out.Save(dir.filePath("book.xml"), &error)) << error.toStdString();
    QFile f(dir.filePath("book.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" +
                            EncodeCp1251(U("<Файл>\n  <Документ>\n    <КнигаПокуп>\n"));
    const QByteArray tail = EncodeCp1251(U("    </КнигаПокуп>\n  </Документ>\n</Файл>\n"));
    EXPECT_EQ(bytes, head + EncodeCp1251(expected) + tail);
}

// The lines handed to a check in parts come with the places where lines begin, as they were
// stored: each one the start of a line element, in order, so the check can cut there.
TEST(BookOutputTest, LinePartsRecordWhereLinesBegin) {
    TXMLBookOutput out;
    for (int i = 1; i <= 40; ++i) {
        out.NewLine("КнигаПокуп", "КнПокСтр");
        out.LineAttr(TXmlName("НомерПор"), QString::number(i));
        out.LineText(TXmlName("КодВидОпер"), U("01"));
    }
    QByteArray head, tail;
    std::vector<std::pair<QString, qint64>> files;
    std::vector<qint64> starts;
    ASSERT_TRUE(out.LineParts(0, &head, &files, &tail, &starts));
    QByteArray lines;
    for (const auto& [path, size] : files) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        lines += f.readAll();
    }
    ASSERT_EQ(starts.size(), 3u);  // lines 1, 17 and 33
    const QByteArray tag = EncodeCp1251(U("<КнПокСтр НомерПор=\""));
    const int numbers[] = {1, 17, 33};
    for (size_t k = 0; k < starts.size(); ++k) {
        const QByteArray at = lines.mid(starts[k]).trimmed();
        EXPECT_TRUE(at.startsWith(tag + QByteArray::number(numbers[k]) + '"')) << at.left(40).data();
        // Between two lines: the byte before is the end of the line before.
        if (starts[k] > 0) { EXPECT_EQ(lines[starts[k] - 1], '\n'); }
    }
}

}  // namespace
}  // namespace orv
