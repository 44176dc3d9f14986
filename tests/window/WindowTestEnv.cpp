/*
 * Gives the whole test program one QApplication through a gtest global environment, using the
 * offscreen platform unless QT_QPA_PLATFORM is already set. It also sends the QSettings INI user
 * store into a fresh temporary folder. SettingsFolder and SettingsFile report that folder, so they
 * mean something only after the environment's SetUp.
 */
#include "WindowTestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace orv::test {

namespace {

// One QApplication for the whole test program, on the offscreen platform, with the settings
// store redirected to a temporary folder.
class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QStandardPaths::setTestModeEnabled(true);
        // QApplication keeps references to argc and argv, so they must outlive it.
        static int argc = 1;
        static char name[] = "test_window";
        static char* argv[] = {name, nullptr};
        FApp = std::make_unique<QApplication>(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("orvenda-test"));
        FDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(FDir->isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FDir->path());
    }
    void TearDown() override {
        FDir.reset();
        FApp.reset();
    }
    // Empty before SetUp and after TearDown.
    static QString Folder() { return FDir ? FDir->path() : QString(); }

private:
    std::unique_ptr<QApplication> FApp;
    static inline std::unique_ptr<QTemporaryDir> FDir;
};

// gtest takes ownership and runs SetUp before the first test.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

}  // namespace

QString SettingsFolder() { return WindowEnvironment::Folder(); }

QString SettingsFile() {
    // A folder "/tmp/x" gives "/tmp/x/orvenda-test.ini".
    return SettingsFolder() + QStringLiteral("/") + QCoreApplication::applicationName() +
           QStringLiteral(".ini");
}

}  // namespace orv::test
