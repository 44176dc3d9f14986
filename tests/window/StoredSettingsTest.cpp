/*
 * These tests cover the window's settings store. SaveProperties writes each StoredProperty (a key,
 * a getter and a setter that may refuse) into the TfMain group of an INI file through QSettings,
 * and RestoreProperties passes stored texts back through the setters. The test structs Values and
 * Choices build fresh property lists whose lambdas capture this, so a list is only valid while its
 * struct lives. Each case writes through one QSettings whose scope ends before a second one
 * reopens the file, so the written values are on disk first. Boolean texts, kinds and versions
 * kept by name, and the older kind index key are checked as well.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "WindowTestEnv.h"
#include "app/window/StoredSettings.h"
#include "format/BookFormat.h"

namespace orv {
namespace {

// Properties backed by plain variables.
struct Values {
    QString a = "first";
    QString b;
    // The getters and setters read and write this object's fields, so call this on the struct that
    // should be saved from or filled. A setter returns false to refuse the text it is given.
    std::vector<StoredProperty> Properties() {
        return {
            {"eA_Text", [this] { return a; },
             [this](const QString& v) {
                 a = v;
                 return true;
             }},
            {"eB_Text", [this] { return b; },
             [this](const QString& v) {
                 // A refusing setter lets the tests show that a refused text leaves b unchanged
                 // while the other properties are still restored.
                 if (v == "refuse") return false;
                 b = v;
                 return true;
             }},
        };
    }
};

TEST(StoredSettings, RoundTripKeepsAwkwardTextsInTheSection) {
    QTemporaryDir dir;
    const QString file = dir.filePath("store.ini");
    // The texts hold quotes, commas, semicolons, an @Variant prefix, a backslash, '=', '#',
    // brackets, a tab and '%'. These are characters that INI quoting and escaping must carry
    // unchanged in both directions.
    const char* texts[] = {
        "ООО \"Ромашка\", филиал; №2", "@Variant(1)", "a=b\\c", "#1 [x]", "одна\tстрока", "%41%"};
    for (const char* t : texts) {
        Values saved;
        saved.a = QString::fromUtf8(t);
        // Both checks below expect the bare text, so the leading tab and spaces and the trailing
        // CR LF must be dropped on the save or load path.
        saved.b = "\t  " + saved.a + " \r\n";  // trimmed on the way in
        {
            // The scope ends before reading, so this writer's destructor has flushed the file.
            QSettings store(file, QSettings::IniFormat);
            SaveProperties(store, saved.Properties());
        }
        Values loaded;
        QSettings store(file, QSettings::IniFormat);
        RestoreProperties(store, loaded.Properties());
        EXPECT_EQ(loaded.a, QString::fromUtf8(t));
        EXPECT_EQ(loaded.b, QString::fromUtf8(t));
        // This reads the raw key to show that the value lives under TfMain under its own key name.
        EXPECT_EQ(store.value("TfMain/eA_Text").toString(), QString::fromUtf8(t));
    }
}

TEST(StoredSettings, MissingOrRefusedValueLeavesThePropertyAndTheRestGoesOn) {
    QTemporaryDir dir;
    const QString file = dir.filePath("store.ini");
    {
        // eB_Text holds the refused word, and eA_Text sits in another group, so neither property
        // changes: a keeps "first" and b keeps "kept".
        ASSERT_TRUE(
            test::WriteFile(file, "[TfMain]\neB_Text=refuse\n[Other]\neA_Text=elsewhere\n"));
    }
    Values v;
    v.b = "kept";
    QSettings store(file, QSettings::IniFormat);
    RestoreProperties(store, v.Properties());
    EXPECT_EQ(v.a, "first");
    EXPECT_EQ(v.b, "kept");

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QSettings reads the quoted text as one string, which is then trimmed to "spaced". It reads
    // "a, b" as a list, so b is not set.
    f.write("[TfMain]\neA_Text=\"  spaced  \"\neB_Text=a, b\n");  // an INI list is not a text
    f.close();
    QSettings again(file, QSettings::IniFormat);
    RestoreProperties(again, v.Properties());
    EXPECT_EQ(v.a, "spaced");
    EXPECT_EQ(v.b, "kept");
}

TEST(StoredSettings, BooleanTexts) {
    EXPECT_EQ(BoolText(true), "True");
    EXPECT_EQ(BoolText(false), "False");
    // When ok is false, ParseBoolText returns false and the value is not checked. The text -1
    // passes as true, next to 1 and 0.
    const struct {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {{"True", true, true},   {"False", true, false}, {"true", true, true},
                 {"FALSE", true, false}, {"1", true, true},      {"0", true, false},
                 {"-1", true, true},     {"", false, false},     {"yes", false, false}};
    for (const auto& c : cases) {
        // b starts opposite to the expected value, so a parse that never writes b fails the check.
        bool b = !c.value;
        EXPECT_EQ(ParseBoolText(c.text, b), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(b, c.value) << c.text;
        }
    }
}

// The book kind and the format version as the window stores them.
struct Choices {
    BookKind Kind = BookKind::PurchaseBook;
    FormatVersion Version = kNewestFormat;
    std::vector<StoredProperty> Properties() {
        return {
            KindProperty([this] { return Kind; }, [this](BookKind k) { Kind = k; }),
            VersionProperty([this] { return Version; }, [this](FormatVersion v) { Version = v; })};
    }
};

TEST(StoredSettings, KindsAndVersionsRoundTripByTheirNames) {
    QTemporaryDir dir;
    const QString file = dir.filePath("store.ini");
    for (BookKind kind : BookKinds())
        for (FormatVersion version : FormatVersions()) {
            // Aggregate order: Kind first, then Version.
            Choices saved{kind, version};
            {
                QSettings store(file, QSettings::IniFormat);
                SaveProperties(store, saved.Properties());
            }
            QSettings store(file, QSettings::IniFormat);
            EXPECT_EQ(store.value("TfMain/cbDataType_Kind").toString(), KindKey(kind));
            EXPECT_EQ(store.value("TfMain/cbFormat_Text").toString(), VersionText(version));
            // The loaded struct starts with another kind and version, so the checks only pass if
            // the restore sets both.
            Choices loaded{
                kind == BookKind::PurchaseBook ? BookKind::AdditionalSheet : BookKind::PurchaseBook,
                version == kNewestFormat ? FormatVersion::v5_08 : kNewestFormat};
            RestoreProperties(store, loaded.Properties());
            EXPECT_EQ(loaded.Kind, kind) << KindKey(kind).toStdString();
            EXPECT_EQ(loaded.Version, version) << VersionText(version).toStdString();
        }
}

// A store of an earlier version holds the kind as the index of the window's list: it is read
// once, and the next save keeps the kind by its name alone.
TEST(StoredSettings, OldKindIndexIsReadOnceThenStoredByName) {
    QTemporaryDir dir;
    const QString file = dir.filePath("store.ini");
    const struct {
        const char* Index;
        BookKind Kind;
    } cases[] = {{"0", BookKind::PurchaseBook}, {"1", BookKind::AdditionalSheet}};
    for (const auto& c : cases) {
        ASSERT_TRUE(
            test::WriteFile(file, QByteArray("[TfMain]\ncbDataType_ItemIndex=") + c.Index + "\n"));
        Choices v;
        v.Kind =
            c.Kind == BookKind::PurchaseBook ? BookKind::AdditionalSheet : BookKind::PurchaseBook;
        {
            QSettings store(file, QSettings::IniFormat);
            RestoreProperties(store, v.Properties());
            EXPECT_EQ(v.Kind, c.Kind) << c.Index;
            // Saving through the same store drops the old index key; the reopened store below
            // shows this.
            SaveProperties(store, v.Properties());
        }
        QSettings store(file, QSettings::IniFormat);
        EXPECT_EQ(store.value("TfMain/cbDataType_Kind").toString(), KindKey(c.Kind));
        EXPECT_FALSE(store.contains("TfMain/cbDataType_ItemIndex")) << c.Index;
    }

    // Once the name is stored, an old index beside it (an older program run since) is not read.
    ASSERT_TRUE(
        test::WriteFile(file, "[TfMain]\ncbDataType_Kind=additional\ncbDataType_ItemIndex=0\n"));
    Choices v;
    QSettings store(file, QSettings::IniFormat);
    RestoreProperties(store, v.Properties());
    EXPECT_EQ(v.Kind, BookKind::AdditionalSheet);
}

// A name or an old index of no kind, or a version the program does not write, is refused: the
// choice stays as it was, never becomes another kind or version.
TEST(StoredSettings, UnknownKindOrVersionIsRefused) {
    QTemporaryDir dir;
    const QString file = dir.filePath("store.ini");
    // These stores hold an unknown kind name, a number under the name key, index 2, index -1, a
    // word under the index key, and version texts 5.13, 2 and 5.04. None of these may change the
    // choices.
    const char* stores[] = {
        "[TfMain]\ncbDataType_Kind=sales\ncbFormat_Text=5.13\n",
        "[TfMain]\ncbDataType_Kind=1\ncbFormat_Text=2\n",
        "[TfMain]\ncbDataType_ItemIndex=2\ncbFormat_Text=5.04\n",
        "[TfMain]\ncbDataType_ItemIndex=-1\n",
        "[TfMain]\ncbDataType_ItemIndex=additional\n",
        "[TfMain]\ncbDataType_Kind=sales\ncbDataType_ItemIndex=1\n",
    };
    for (const char* text : stores) {
        ASSERT_TRUE(test::WriteFile(file, text));
        // The starting values are not the defaults, so a fall back to any default would fail the
        // checks.
        Choices v{BookKind::AdditionalSheet, FormatVersion::v5_11};
        QSettings store(file, QSettings::IniFormat);
        RestoreProperties(store, v.Properties());
        EXPECT_EQ(v.Kind, BookKind::AdditionalSheet) << text;
        EXPECT_EQ(v.Version, FormatVersion::v5_11) << text;
    }
}

}  // namespace
}  // namespace orv
