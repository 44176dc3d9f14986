#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "common/TextList.h"

using namespace orv;

TEST(TextList, KeepsTextsInOrderAcrossGrowth) {
    TextList list;
    QStringList expected;
    std::vector<QStringView> early;  // views taken as the list grows stay valid
    for (int i = 0; i < 50000; ++i) {
        // Empty, short, long and non-Latin texts, so the buffer moves many times.
        const QString t =
            i % 7 == 0 ? QString()
                       : QString::fromUtf8("ООО «Ромашка» ").repeated(i % 13) + QString::number(i);
        list.append(t);
        expected << t;
        if (i % 1000 == 1) early.push_back(list.view(i));
    }
    for (size_t k = 0; k < early.size(); ++k)
        EXPECT_EQ(early[k], QStringView(expected.at(qsizetype(k) * 1000 + 1))) << k;
    ASSERT_EQ(list.size(), expected.size());
    for (qsizetype i = 0; i < list.size(); ++i) ASSERT_EQ(list.at(i), expected.at(i)) << i;
    EXPECT_TRUE(list == expected);
    EXPECT_EQ(list.toList(), expected);
    qsizetype n = 0;
    for (QStringView v : list) EXPECT_EQ(v, QStringView(expected.at(n++)));
    EXPECT_EQ(n, expected.size());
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
    // A text of the list itself appended to it, while its buffer grows.
    for (int k = 0; k < 12; ++k) a.append(a.view(a.size() - 1));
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

TEST(TextList, RefusesATextPastItsLengthField) {
    TextList list;
    const QString huge(qsizetype(1) << 24, QLatin1Char('x'));
    EXPECT_THROW(list.append(huge), std::length_error);
    EXPECT_TRUE(list.isEmpty());
    list.append(QStringView(huge).left(huge.size() - 1));
    EXPECT_EQ(list.view(0).size(), huge.size() - 1);
}
