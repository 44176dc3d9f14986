#include "app/window/WindowDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace orv {

// Qt reads a filter's patterns from the parentheses at its end and, with HideNameFilterDetails,
// shows the caption before them; the captions keep their own parentheses.
QStringList SourceFileFilters() {
    return {QString::fromUtf8("Файл Excel (*.xls)  - быстрое чтение (*.xls)"),
            QString::fromUtf8("Файл Excel (*.xls,*.xlsx) - медленное чтение (*.xls *.xlsx)")};
}

QString XmlFileFilter() { return QString::fromUtf8("Файл XML (*.xml)"); }

QString LogFileFilter() { return QString::fromUtf8("Текстовый файл (*.txt)"); }

namespace {

QString RunOpenDialog(QFileDialog& dialog) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

}  // namespace

QString FileDialogs::ChooseSourceFile(const QString& current) {
    QFileDialog dialog(FParent);
    const QStringList filters = SourceFileFilters();
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.last());
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        dialog.setDirectory(info.absolutePath());
        if (info.isFile()) dialog.selectFile(info.fileName());
    }
    return RunOpenDialog(dialog);
}

QString FileDialogs::ChooseFolder(const QString& current) {
    return QFileDialog::getExistingDirectory(FParent, QString::fromUtf8("Выберите каталог"),
                                             current, QFileDialog::ShowDirsOnly);
}

QString FileDialogs::ChooseXmlFile() {
    QFileDialog dialog(FParent);
    dialog.setNameFilter(XmlFileFilter());
    return RunOpenDialog(dialog);
}

QString FileDialogs::ChooseLogFile(const QString& suggested) {
    QFileDialog dialog(FParent, QString::fromUtf8("Сохранить сообщения проверки"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(LogFileFilter());
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

}  // namespace orv
