/*
 * Builds the window's file and folder dialogs over FParent and returns the chosen path made
 * absolute, or an empty string when the user cancels. The open dialogs share PrepareOpenDialog and
 * RunOpenDialog, and the save dialogs share ChooseFileToSave. The folder picker is a QFileDialog
 * subclass. On its first show it rewires the new-folder controls to ask for a name. Its accept
 * offers to create a typed folder that does not exist before it lets the dialog close.
 */
#include "app/window/WindowDialogs.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QShowEvent>
#include <QToolButton>

namespace orv {

// Qt reads a filter's patterns from the parentheses at its end and, with HideNameFilterDetails,
// shows the caption before them; the captions keep their own parentheses.
// Every kind reads fast now, so the captions name the kinds alone; short, they fit the box.
QStringList SourceFileFilters() {
    return {QString::fromUtf8("Файл Excel 97-2003 (*.xls) (*.xls)"),
            QString::fromUtf8("Книга (*.xls, *.xlsx, *.ods) (*.xls *.xlsx *.ods)")};
}

QString XmlFileFilter() { return QString::fromUtf8("Файл XML (*.xml) (*.xml)"); }

QString LogFileFilter() { return QString::fromUtf8("Текстовый файл (*.txt)"); }

QString SchemaFileFilter() { return QString::fromUtf8("Схема XML (*.xsd)"); }

namespace {

// The options come before the filters: setting an option rebuilds the list of filters and
// selects the first one again.
void PrepareOpenDialog(QFileDialog& dialog, const QStringList& filters, const QString& folder) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilters(filters);
    // The last filter is the one listing every book kind, so all readable books show when the
    // dialog opens.
    dialog.selectNameFilter(filters.last());
    // A folder that no longer exists is ignored, and the dialog opens wherever Qt chooses.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
}

QString RunOpenDialog(QFileDialog& dialog) {
    // A cancel, or an accept with nothing selected, yields an empty string, which callers take as
    // no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

bool AskYesNo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("Подтвердите"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

void TellNotCreated(QWidget* parent, const QString& path) {
    QMessageBox box(
        QMessageBox::Warning, QString::fromUtf8("Внимание"),
        QString::fromUtf8("Не удалось создать каталог \"%1\".").arg(QDir::toNativeSeparators(path)),
        QMessageBox::Ok, parent);
    box.exec();
}

// The folder picker. A new folder is made only after the user agrees: a typed name of a folder
// that does not exist is confirmed, and the new-folder button asks for the name first (Qt's own
// button makes "New Folder" at once).
class FolderDialog : public QFileDialog {
public:
    FolderDialog(QWidget* parent, const QString& current)
        : QFileDialog(parent, QString::fromUtf8("Выберите каталог")) {
        // The widget-based dialog is forced because the child button and action looked up in
        // showEvent exist only in Qt's own dialog, not a platform one.
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        if (!current.isEmpty() && QFileInfo(current).isDir()) setDirectory(current);
    }

protected:
    void showEvent(QShowEvent* event) override {
        // The rewiring runs once: the children exist by the first show, and reconnecting on later
        // shows would stack duplicate handlers.
        if (!FHooked) {
            FHooked = true;
            auto* button = findChild<QToolButton*>(QStringLiteral("newFolderButton"));
            auto* action = findChild<QAction*>(QStringLiteral("qt_new_folder_action"));
            if (button != nullptr) {
                // Dropping the button's existing connections to this dialog stops Qt's handler
                // from creating its default folder alongside NewFolder.
                disconnect(button, &QToolButton::clicked, this, nullptr);
                connect(button, &QToolButton::clicked, this, [this] { NewFolder(); });
            }
            if (action != nullptr) {
                disconnect(action, &QAction::triggered, this, nullptr);
                connect(action, &QAction::triggered, this, [this] { NewFolder(); });
            }
        }
        QFileDialog::showEvent(event);
    }

    void accept() override {
        const QStringList chosen = selectedFiles();
        const QString path = chosen.isEmpty() ? QString() : chosen.constFirst();
        // A path that already exists is accepted unchanged; only a missing one prompts.
        if (!path.isEmpty() && !QFileInfo::exists(path)) {
            if (!AskYesNo(this, QString::fromUtf8("Каталог \"%1\" не существует. Создать его?")
                                    .arg(QDir::toNativeSeparators(path))))
                return;
            // mkpath also creates missing parents, so typing "a/b" with no "a" creates both.
            if (!QDir().mkpath(path)) {
                TellNotCreated(this, path);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    void NewFolder() {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, QString::fromUtf8("Новый каталог"),
                                  QString::fromUtf8("Создать в \"%1\" каталог с именем:")
                                      .arg(QDir::toNativeSeparators(directory().absolutePath())),
                                  QLineEdit::Normal, QString::fromUtf8("Новая папка"), &ok)
                .trimmed();
        // Cancel and a blank or all-space name create nothing.
        if (!ok || name.isEmpty()) return;
        const QString path = directory().absoluteFilePath(name);
        // An existing folder of that name is simply selected. mkdir makes one level inside the
        // shown directory, so a name containing a separator with missing parents fails and is
        // reported.
        if (!QFileInfo(path).isDir() && !directory().mkdir(name)) {
            TellNotCreated(this, path);
            return;
        }
        // Selecting the new folder puts it in the name field, so OK picks it.
        selectFile(path);
    }

    bool FHooked = false;
};

}  // namespace

QString FileDialogs::ChooseSourceFile(const QString& current) {
    QFileDialog dialog(FParent);
    const QFileInfo info(current);
    // An empty current gives no folder; otherwise the file's folder is used even if the file
    // itself is gone, and PrepareOpenDialog then checks that the folder exists.
    PrepareOpenDialog(dialog, SourceFileFilters(),
                      current.isEmpty() ? QString() : info.absolutePath());
    // The file is preselected only when it still exists.
    if (info.isFile()) dialog.selectFile(info.absoluteFilePath());
    return RunOpenDialog(dialog);
}

QString FileDialogs::ChooseFolder(const QString& current) {
    FolderDialog dialog(FParent, current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

QString FileDialogs::ChooseXmlFile(const QString& folder) {
    QFileDialog dialog(FParent);
    PrepareOpenDialog(dialog, {XmlFileFilter()}, folder);
    return RunOpenDialog(dialog);
}

namespace {

// A save dialog offering `suggested`, which adds `suffix` to a name typed without one.
QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& filter,
                         const QString& suffix, const QString& suggested) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // The default suffix is added to a name typed without one: "report" becomes "report.txt" in
    // ChooseLogFile.
    dialog.setDefaultSuffix(suffix);
    // The suggested path sets both the starting folder and the offered name.
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

}  // namespace

QString FileDialogs::ChooseLogFile(const QString& suggested) {
    return ChooseFileToSave(FParent, QString::fromUtf8("Сохранить сообщения проверки"),
                            LogFileFilter(), QStringLiteral("txt"), suggested);
}

QString FileDialogs::ChooseSchemaFile(const QString& suggested) {
    return ChooseFileToSave(FParent, QString::fromUtf8("Сохранить встроенную схему"),
                            SchemaFileFilter(), QStringLiteral("xsd"), suggested);
}

}  // namespace orv
