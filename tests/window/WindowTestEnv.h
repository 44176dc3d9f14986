#pragma once
#include <QString>
#include <QTemporaryDir>

#include "support/TestKit.h"

namespace orv::test {

// The folder the test's QSettings store lives in (a fresh temporary folder per process); the
// user's real settings are never touched.
QString SettingsFolder();

// The INI file the window's store writes in SettingsFolder().
QString SettingsFile();

}  // namespace orv::test
