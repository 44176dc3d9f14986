#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "WindowFakes.h"
#include "WindowTestEnv.h"
#include "app/window/TfMain.h"

namespace orv::test {

template <class T>
T* Child(const TfMain& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
inline QLineEdit* Edit(const TfMain& w, const char* name) { return Child<QLineEdit>(w, name); }
inline QCheckBox* Check(const TfMain& w, const char* name) { return Child<QCheckBox>(w, name); }

// Every test starts with an empty store; a window comes with fake boxes and dialogs.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(SettingsFile()); }

    std::unique_ptr<TfMain> NewWindow(bool show = true) {
        auto w = std::make_unique<TfMain>();
        w->SetPrompts(&Prompts);
        w->SetDialogs(&Dialogs);
        if (show) {
            w->show();
            QApplication::setActiveWindow(w.get());
            EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        return w;
    }

    // Inputs that pass every check: an existing source file and destination folder.
    void FillValidInputs(TfMain& w) {
        QFile source(Dir.filePath("book.xls"));
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write("read through the test's opener");
        source.close();
        QDir(Dir.path()).mkdir("out");
        Edit(w, "eINN")->setText("7701234560");
        Edit(w, "eKPP")->setText("770101001");
        Edit(w, "eMRI")->setText("7700");
        Edit(w, "eIFNS")->setText("7701");
        Edit(w, "eExcel")->setText(Dir.filePath("book.xls"));
        Edit(w, "edtXML2")->setText(Dir.filePath("out"));
    }
    QStringList OutputFiles() const { return QDir(Dir.filePath("out")).entryList(QDir::Files); }

    // Lets the window's events run until `done` holds, at most a minute; whether it came to.
    template <class F>
    static bool WaitUntil(F done) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 60000) return false;
            QTest::qWait(2);
        }
        return true;
    }
    // The convert command runs on a worker thread: waits until it has ended and the window has
    // shown what it came to.
    static void WaitForRun(TfMain& w) {
        EXPECT_TRUE(WaitUntil([&w] { return !w.CommandRunning(); }));
    }
    static void ClickConvert(TfMain& w, Qt::MouseButton button = Qt::LeftButton,
                             Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(Child<QToolButton>(w, "btnConvertFromExcel"), button, mods);
        WaitForRun(w);
    }

    QTemporaryDir Dir;
    FakePrompts Prompts;
    FakeDialogs Dialogs;
};

}  // namespace orv::test
