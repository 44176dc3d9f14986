#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/window/TfMain.h"

// Start-up: the application, its title and its one window. The settings store is named after
// the program file (QCoreApplication::applicationName defaults to it).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Buttons of the message boxes and dialogs in Russian, the language of the window.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    orv::TfMain window;
    window.show();
    return app.exec();
}
