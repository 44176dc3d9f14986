#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "WindowTestEnv.h"
#include "app/window/StoredSettings.h"

namespace orv {
namespace {

// Properties backed by plain variables.
struct Values {
    QString a = "first";
    QString b;
    std::vector<StoredProperty> Properties() {
        return {
            {"eA_Text", [this] { return a; },
             [this](const QString& v) {
                 a = v;
                 return true;
             }},
            {"eB_Text", [this] { return b; },
             [this](const QString& v) {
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
    const char* texts[] = {
        "ООО \"Ромашка\", филиал; №2", "@Variant(1)", "a=b\\c", "#1 [x]", "одна\tстрока", "%41%"};
    for (const char* t : texts) {
        Values saved;
        saved.a = QString::fromUtf8(t);
        saved.b = "\t  " + saved.a + " \r\n";  // trimmed on the way in
        {
            QSettings store(file, QSettings::IniFormat);
            SaveProperties(store, saved.Properties());
        }
        Values loaded;
        QSettings store(file, QSettings::IniFormat);
        RestoreProperties(store, loaded.Properties());
        EXPECT_EQ(loaded.a, QString::fromUtf8(t));
        EXPECT_EQ(loaded.b, QString::fromUtf8(t));
        EXPECT_EQ(store.value("TfMain/eA_Text").toString(), QString::fromUtf8(t));
    }
}

TEST(StoredSettings, MissingOrRefusedValueLeavesThePropertyAndTheRestGoesOn) {
    QTemporaryDir dir;
    const QString file = dir.filePath("store.ini");
    {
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
    const struct {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {{"True", true, true},   {"False", true, false}, {"true", true, true},
                 {"FALSE", true, false}, {"1", true, true},      {"0", true, false},
                 {"-1", true, true},     {"", false, false},     {"yes", false, false}};
    for (const auto& c : cases) {
        bool b = !c.value;
        EXPECT_EQ(ParseBoolText(c.text, b), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(b, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace orv
