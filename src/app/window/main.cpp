#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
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
    // A workbook named on the command line (the desktop entry passes the file the user opened
    // with the program) becomes the source, over the one the stored settings brought back.
    const QStringList args = QApplication::arguments();
    if (args.size() == 2 && QFileInfo(args[1]).isFile())
        if (auto* source = window.findChild<QLineEdit*>(QStringLiteral("eExcel")))
            source->setText(QDir::toNativeSeparators(QFileInfo(args[1]).absoluteFilePath()));
    return app.exec();
}
