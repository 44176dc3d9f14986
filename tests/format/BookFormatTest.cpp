// The format rows: what each kind and version is, and the rules they carry as data.
#include <gtest/gtest.h>

#include <QStringList>
#include <set>
#include <stdexcept>
#include <vector>

#include "format/BookFormat.h"

namespace orv {
namespace {

// Converts from UTF-8, so Cyrillic literals compare as text rather than as raw bytes.
QString U(const char* s) { return QString::fromUtf8(s); }

// Five rows are listed: three purchase book versions and two additional sheet versions. Each
// checks every field of its row and round-trips the version text, index and prefix back to the
// row's values.
TEST(BookFormat, EveryKindAndVersionHasItsRow) {
    const struct {
        BookKind Kind;
        FormatVersion Version;
        const char* Text;
        bool Confirmed;
        const char* Prefix;
        const char* Index;
        const char* Book;
        const char* Schema;
    } cases[] = {
        {BookKind::PurchaseBook, FormatVersion::v5_08, "5.08", true, "NO_NDS.8", "0000080",
         "КнигаПокуп", "NO_NDS.8_1_003_01_05_08_01.xsd"},
        {BookKind::PurchaseBook, FormatVersion::v5_11, "5.11", false, "NO_NDS.8", "0000080",
         "КнигаПокуп", "NO_NDS.8_1_003_01_05_11_01.xsd"},
        {BookKind::PurchaseBook, FormatVersion::v5_12, "5.12", false, "NO_NDS.8", "0000080",
         "КнигаПокуп", "NO_NDS.8_1_003_01_05_12_01.xsd"},
        {BookKind::AdditionalSheet, FormatVersion::v5_08, "5.08", true, "NO_NDS.81", "0000081",
         "КнигаПокупДЛ", "NO_NDS.81_1_003_02_05_08_01.xsd"},
        {BookKind::AdditionalSheet, FormatVersion::v5_12, "5.12", false, "NO_NDS.81", "0000081",
         "КнигаПокупДЛ", "NO_NDS.81_1_003_02_05_12_01.xsd"},
    };
    for (const auto& c : cases) {
        const TBookFormat& f = BookFormatOf(c.Kind, c.Version);
        // The failure label is the version text followed by the file prefix, for example "5.11
        // NO_NDS.8".
        const std::string name = c.Text + std::string(" ") + c.Prefix;
        EXPECT_EQ(f.Kind, c.Kind) << name;
        EXPECT_EQ(f.Version, c.Version) << name;
        EXPECT_STREQ(f.VersionText, c.Text) << name;
        EXPECT_EQ(f.Confirmed, c.Confirmed) << name;
        EXPECT_STREQ(f.FilePrefix, c.Prefix) << name;
        EXPECT_STREQ(f.Index, c.Index) << name;
        // The book element holds Cyrillic, so both sides go through U before comparison.
        EXPECT_EQ(U(f.BookElement), U(c.Book)) << name;
        EXPECT_EQ(f.SchemaFile, QString::fromLatin1(c.Schema)) << name;
        // Every version is built on the 5.08 schema of its kind.
        EXPECT_EQ(f.BaseSchema, BookFormatOf(c.Kind, FormatVersion::v5_08).SchemaFile) << name;

        FormatVersion back;
        // ASSERT stops the test if a listed version text is not recognised, because back would
        // then be uninitialised.
        ASSERT_TRUE(VersionFromText(QString::fromLatin1(c.Text), &back));
        EXPECT_EQ(back, c.Version);
        BookKind kind;
        ASSERT_TRUE(KindFromIndex(QString::fromLatin1(c.Index), &kind));
        EXPECT_EQ(kind, c.Kind);
        ASSERT_TRUE(KindFromPrefix(QString::fromLatin1(c.Prefix), &kind));
        EXPECT_EQ(kind, c.Kind);
    }
    FormatVersion v;
    // "5.04", "0000090" and "NO_NDS.9" belong to no row, so each lookup must return false.
    EXPECT_FALSE(VersionFromText(QStringLiteral("5.04"), &v));
    BookKind k;
    EXPECT_FALSE(KindFromIndex(QStringLiteral("0000090"), &k));
    EXPECT_FALSE(KindFromPrefix(QStringLiteral("NO_NDS.9"), &k));
    // The version list must end with kNewestFormat.
    EXPECT_EQ(FormatVersions().back(), kNewestFormat);
}

// The kinds and versions come from one list each; every name leads back to its value, and a
// value or name no row lists is refused, never taken for another row.
TEST(BookFormat, KindsAndVersionsByNameAndUnknownOnesRefused) {
    EXPECT_EQ(BookKinds(),
              (std::vector<BookKind>{BookKind::PurchaseBook, BookKind::AdditionalSheet}));
    QStringList keys, captions;
    for (BookKind kind : BookKinds()) {
        keys << KindKey(kind);
        captions << KindCaption(kind);
        // back starts at the other kind, so a KindFromKey that returned true without writing its
        // output would fail the next check.
        BookKind back =
            kind == BookKind::PurchaseBook ? BookKind::AdditionalSheet : BookKind::PurchaseBook;
        ASSERT_TRUE(KindFromKey(KindKey(kind), &back));
        EXPECT_EQ(back, kind);
    }
    // Keys are lower case; "Purchase" is refused further down, so the lookup is case-sensitive.
    EXPECT_EQ(keys, (QStringList{"purchase", "additional"}));
    EXPECT_EQ(captions, (QStringList{U("Книга покупок"), U("Доп.лист книги покупок")}));
    QStringList texts;
    for (FormatVersion version : FormatVersions()) {
        texts << VersionText(version);
        // Same trick: the starting value differs from the one expected, so the check proves the
        // lookup actually wrote it.
        FormatVersion back = version == kNewestFormat ? FormatVersion::v5_08 : kNewestFormat;
        ASSERT_TRUE(VersionFromText(VersionText(version), &back));
        EXPECT_EQ(back, version);
    }
    EXPECT_EQ(texts, (QStringList{"5.08", "5.11", "5.12"}));

    // The preset value must survive every refused name, so a failed lookup leaves its output
    // untouched.
    BookKind kind = BookKind::AdditionalSheet;
    for (const char* name : {"sales", "", "Purchase", "0", "1"})
        EXPECT_FALSE(KindFromKey(QString::fromLatin1(name), &kind)) << name;
    EXPECT_EQ(kind, BookKind::AdditionalSheet);  // untouched
    // "5.13" lies just past the newest version and "2" is a bare number; both are refused and
    // v5_11 stays.
    FormatVersion version = FormatVersion::v5_11;
    for (const char* name : {"5.04", "5.13", "", "2"})
        EXPECT_FALSE(VersionFromText(QString::fromLatin1(name), &version)) << name;
    EXPECT_EQ(version, FormatVersion::v5_11);

    // A number cast to a kind or version that no row lists: the lookups throw.
    for (int n : {2, -1, 99}) {
        // BookKind(2) is one past the two kinds; lookups must throw std::out_of_range rather than
        // fall back to another row.
        EXPECT_THROW(BookFormatOf(BookKind(n), kNewestFormat), std::out_of_range) << n;
        EXPECT_THROW(KindKey(BookKind(n)), std::out_of_range) << n;
    }
    for (int n : {3, -1}) {
        // FormatVersion(3) is one past the three versions.
        EXPECT_THROW(BookFormatOf(BookKind::PurchaseBook, FormatVersion(n)), std::out_of_range)
            << n;
        EXPECT_THROW(VersionText(FormatVersion(n)), std::out_of_range) << n;
    }
    // The message is checked only if the call throws; the earlier EXPECT_THROW already fails the
    // test if it does not.
    try {
        BookFormatOf(BookKind::PurchaseBook, FormatVersion(3));
    } catch (const std::out_of_range& e) {
        // The message embeds the refused number, here 3.
        EXPECT_EQ(QString::fromUtf8(e.what()), U("Версия формата обмена 3 программе не известна."));
    }
}

// The fields of each row lie in FieldId order (the writer finds a field by its id), name a
// column of the kind (or none), and only the optional column 7а lacks XML names.
TEST(BookFormat, FieldTablesAreInIdOrderAndOnlyColumn7aHasNoPlace) {
    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            const TBookFormat& f = BookFormatOf(kind, version);
            // Each row holds exactly fiCount fields, one per id.
            ASSERT_EQ(f.Fields.size(), size_t(FieldId::fiCount));
            for (size_t i = 0; i < f.Fields.size(); ++i) {
                const TField& field = f.Fields[i];
                // Field i must carry id i, so a lookup by id can index the vector directly.
                EXPECT_EQ(size_t(field.Id), i) << f.Title().toStdString();
                // Column 0 stands for "no column"; any other number must resolve in the kind's
                // description.
                const TBookColumn* column = f.Description->Column(field.Column);
                EXPECT_TRUE(field.Column == 0 || column != nullptr);
                // A null Xml name is required exactly when the column is optional and lettered.
                // Another field without a name, or 7а with one, fails.
                EXPECT_EQ(field.Xml == nullptr,
                          column != nullptr && column->Optional() && column->Lettered())
                    << f.Title().toStdString() << " field " << i;
            }
        }
    // The tax of a line is named per kind.
    EXPECT_EQ(U(BookFormatOf(BookKind::PurchaseBook, kNewestFormat).Field(FieldId::fiTax).Xml),
              U("СумНДСВыч"));
    // The same fiTax field carries a different XML name per kind: СумНДСВыч for the book, СумНДС
    // for the sheet.
    EXPECT_EQ(U(BookFormatOf(BookKind::AdditionalSheet, kNewestFormat).Field(FieldId::fiTax).Xml),
              U("СумНДС"));
}

// Walks each kind's column list in order; the labels must read 1 to 19 with 7а between 7 and 8.
// The &c - 1 step assumes an optional column is never first, which the front check below supports.
TEST(BookFormat, ColumnsStandInTheBooksOrderWith7aBetween7And8) {
    for (BookKind kind : BookKinds()) {
        const TKindDescription& k = KindDescription(kind);
        QStringList labels;
        std::set<int> ids;
        for (const TBookColumn& c : *k.Columns) {
            labels << k.ColumnLabel(c.Id);
            ids.insert(c.Id);
            // An optional column stands right after the column it follows.
            if (c.Optional()) { EXPECT_EQ((&c - 1)->Id, c.After) << c.Header; }
        }
        EXPECT_EQ(labels.join(' '), U("1 2 3 4 5 6 7 7а 8 9 10 11 12 13 14 15 16 17 18 19"));
        // Equal sizes mean no column id repeats, since the set drops duplicates.
        EXPECT_EQ(ids.size(), k.Columns->size());
        EXPECT_EQ(k.Columns->front().Id, kLineNumberColumn);
        // Index 7 is 7а, because columns 1 to 7 take indices 0 to 6.
        const TBookColumn& c7a = (*k.Columns)[7];
        EXPECT_TRUE(c7a.Optional() && c7a.Lettered());
        EXPECT_EQ(U(c7a.Latin), U("7a"));
        // An unknown id gives nullptr and an empty label, with no throw.
        EXPECT_EQ(k.Column(99), nullptr);
        EXPECT_EQ(k.ColumnLabel(99), QString());
    }
}

// A field's check format is made from its one length or digits: nothing says it twice.
TEST(BookFormat, CheckFormatComesFromTheFieldsLengthOrDigits) {
    const TBookFormat& f = BookFormatOf(DefaultKind(), kNewestFormat);
    const struct {
        FieldId Id;
        const char* Format;
    } cases[] = {{FieldId::fiCost, "19.2"},           {FieldId::fiLineNumber, "12"},
                 {FieldId::fiCurrency, "=3"},          {FieldId::fiSellerInvoiceNo, "1-1000"},
                 {FieldId::fiUnitCode, "3-4"},         {FieldId::fiSellerInvoiceDate, ""},
                 {FieldId::fiSeller, ""}};
    // Expected forms run from "19.2" and "12" through "=3", "1-1000" and "3-4"; the date and the
    // seller have none, an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(CheckFormatOf(f.Field(c.Id)), QString::fromLatin1(c.Format)) << int(c.Id);
    // The field is copied, so setting MaxLength does not alter the shared row.
    TField open = f.Field(FieldId::fiSellerInvoiceNo);
    open.MaxLength = 0;
    // A MaxLength of 0 drops the upper bound: "1-1000" becomes "1-".
    EXPECT_EQ(CheckFormatOf(open), QStringLiteral("1-"));
}

TEST(BookFormat, SellerIsNeededForCodes01To05And07To13) {
    const struct {
        const char* Code;
        bool Needs;
    } cases[] = {{"01", true}, {"05", true},  {"06", false}, {"07", true},
                 {"13", true}, {"14", false}, {"00", false}, {"22", false},
                 {"1", false}, {"ab", false}, {"", false}};
    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            const TBookFormat& f = BookFormatOf(kind, version);
            // Every kind and version carries exactly one party rule, and it is for the seller.
            ASSERT_EQ(f.Rules().Parties.size(), 1u);
            const TPartyForCodes& seller = f.Rules().Parties.front();
            EXPECT_EQ(seller.Party, FieldId::fiSeller);
            // Only two-digit codes 01 to 05 and 07 to 13 need a seller; 06, 00, 14, 22, "1", "ab"
            // and the empty code do not.
            for (const auto& c : cases)
                EXPECT_EQ(f.NeedsParty(seller, QString::fromLatin1(c.Code)), c.Needs) << c.Code;
        }
}

}  // namespace
}  // namespace orv
