#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "common/TextList.h"

using namespace orv;

TEST(TextList, KeepsTextsInOrderAcrossGrowth) {
    TextList list;
    QStringList expected;
    for (int i = 0; i < 50000; ++i) {
        // Empty, short, long, Cyrillic and non-windows-1251 texts across many blocks.
        QString t = i % 7 == 0 ? QString()
                               : QString::fromUtf8("ООО «Ромашка» №").repeated(i % 13) +
                                     QString::number(i);
        if (i % 11 == 3) t += QString::fromUtf8("漢字");
        list.append(t);
        expected << t;
    }
    ASSERT_EQ(list.size(), expected.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        ASSERT_EQ(list.at(i), expected.at(i)) << i;
        ASSERT_EQ(list.length(i), expected.at(i).size()) << i;
    }
    EXPECT_TRUE(list == expected);
    EXPECT_EQ(list.toList(), expected);
    qsizetype n = 0;
    for (const QString& v : list) EXPECT_EQ(v, expected.at(n++));
    EXPECT_EQ(n, expected.size());
}

// Every character comes back as it went in, whether the text is kept in windows-1251 (all of
// its characters, including U+0000 and the no-break space) or as UTF-16 (one character the
// code page lacks: the byte 0x98 it leaves unassigned, a surrogate pair, U+FFFD).
TEST(TextList, KeepsEveryCharacterInEitherForm) {
    QString all1251;
    for (char16_t u = 0; u < 0x80; ++u) all1251 += QChar(u);
    all1251 += QString::fromUtf8("ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—™љ›њќћџ ЎўЈ¤Ґ¦§Ё©Є«¬­®Ї°±Ііґµ¶·ё№є»јЅѕї"
                                 "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
    const QStringList texts{all1251, all1251 + QChar(0x98), QString::fromUtf8("a😀b"),
                            QString(QChar(0xFFFD)), QString::fromUtf8("é"), QStringLiteral("x")};
    TextList list(texts);
    EXPECT_EQ(list.toList(), texts);
    QString line = QStringLiteral("> ");
    list.appendTo(2, line);
    EXPECT_EQ(line, QString::fromUtf8("> a😀b"));
    list.copyTo(5, line);
    EXPECT_EQ(line, QStringLiteral("x"));
    EXPECT_TRUE(list.equals(1, texts.at(1)));
    EXPECT_FALSE(list.equals(0, texts.at(1)));
}

// Texts longer than a block get blocks of their own, in either form, and the texts after them
// continue in new blocks.
TEST(TextList, TextsLongerThanABlock) {
    const QString narrow(700000, QLatin1Char('n'));
    const QString wide = QString(300000, QChar(0x4E00)) + QStringLiteral("w");
    const QStringList texts{QStringLiteral("a"), narrow, QStringLiteral("b"), wide, QString(),
                            QStringLiteral("c"), narrow + wide, QStringLiteral("d")};
    TextList list(texts);
    ASSERT_EQ(list.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) EXPECT_EQ(list.at(i), texts.at(i)) << i;
}

TEST(TextList, EmptyTextsAreNullAndOutsideIsNull) {
    const TextList list{QString(), QStringLiteral(""), QStringLiteral("x")};
    EXPECT_TRUE(list.at(0).isNull());
    EXPECT_TRUE(list.at(1).isNull());
    EXPECT_EQ(list.at(2), QStringLiteral("x"));
    EXPECT_TRUE(list.value(-1).isNull());
    EXPECT_TRUE(list.value(3).isNull());
}

TEST(TextList, ComparesByContentAndClears) {
    TextList a{QStringLiteral("a"), QStringLiteral("bc")};
    const TextList b(QStringList{QStringLiteral("a"), QStringLiteral("bc")});
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == (TextList{QStringLiteral("ab"), QStringLiteral("c")}));
    EXPECT_FALSE(a == QStringList{QStringLiteral("a")});
    // A text of the list itself appended to it, while it grows.
    for (int k = 0; k < 12; ++k) a.append(a.at(a.size() - 1));
    EXPECT_EQ(a.at(13), QStringLiteral("bc"));
    TextList copy = a;
    a.clear();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(copy.size(), 14);
    EXPECT_EQ(copy.at(13), QStringLiteral("bc"));
    copy = TextList{QStringLiteral("q")};
    EXPECT_EQ(copy.toList(), QStringList{QStringLiteral("q")});
    a.append(QStringLiteral("z"));
    EXPECT_EQ(a.toList(), QStringList{QStringLiteral("z")});
}

// A text is not held to a cell's length: one of 16 M characters, wider than any cell, is kept.
TEST(TextList, KeepsATextLongerThanACell) {
    TextList list;
    const QString huge(qsizetype(1) << 24, QLatin1Char('x'));
    list.append(QStringLiteral("a"));
    list.append(huge);
    list.append(QStringLiteral("b"));
    EXPECT_EQ(list.length(1), huge.size());
    EXPECT_TRUE(list.equals(1, huge));
    EXPECT_EQ(list.at(2), QStringLiteral("b"));
}

// A text appended trimmed from another list is the text append() takes after trimming: leading
// and trailing characters up to U+0020 go, in either form (a UTF-16 text at an odd position
// too), and a text of nothing else becomes empty.
TEST(TextList, AppendsATextOfAnotherListTrimmed) {
    const QStringList texts{QStringLiteral("  12 345  "),
                            QString::fromUtf8("\t ООО «Ромашка»\n"),
                            QString(QChar(0)) + QStringLiteral("x ") + QChar(0x1F),
                            QString::fromUtf8(" \u00A0а\u00A0 "),
                            QStringLiteral(" \t\r\n "),
                            QString(),
                            QStringLiteral("y"),
                            QString::fromUtf8("  a😀b\t"),
                            QString::fromUtf8("é"),
                            QString::fromUtf8(" \t漢 字 ")};
    const TextList from(texts);
    TextList trimmed, expected;
    for (qsizetype i = 0; i < from.size(); ++i) {
        trimmed.appendTrimmed(from, i);
        QString t = texts.at(i);
        qsizetype b = 0, e = t.size();
        while (b < e && t.at(b).unicode() <= 0x20) ++b;
        while (e > b && t.at(e - 1).unicode() <= 0x20) --e;
        expected.append(QStringView(t).mid(b, e - b));
    }
    EXPECT_EQ(trimmed, expected);
    EXPECT_EQ(trimmed.at(0), QStringLiteral("12 345"));
    EXPECT_EQ(trimmed.at(3), QString::fromUtf8("\u00A0а\u00A0"));
    EXPECT_EQ(trimmed.at(4), QString());
    EXPECT_EQ(trimmed.at(7), QString::fromUtf8("a😀b"));
    EXPECT_EQ(trimmed.at(9), QString::fromUtf8("漢 字"));
    EXPECT_EQ(trimmed.length(7), 4);
}
