#include <QApplication>
#include <QMainWindow>

// Start-up: the application and its one window.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Orvenda (ver. " ORVENDA_VERSION ")"));
    w.resize(632, 471);
    w.show();
    return app.exec();
}
