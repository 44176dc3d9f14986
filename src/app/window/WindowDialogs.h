#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace orv {

// The window's file and folder dialogs. Each returns the chosen path, or an empty text when the
// user cancels.
class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;
    // The source workbook; the filters are those of SourceFileFilters, the last one selected.
    virtual QString ChooseSourceFile(const QString& current) = 0;
    // The destination folder ("Выберите каталог"); the user may create a new folder, and is
    // asked before it is created.
    virtual QString ChooseFolder(const QString& current) = 0;
    // The XML file to check; the dialog opens in `folder` when it exists.
    virtual QString ChooseXmlFile(const QString& folder) = 0;
    // The text file the log is saved to; `suggested` is the path offered first.
    virtual QString ChooseLogFile(const QString& suggested) = 0;
    // The file the embedded schema is saved to; `suggested` is the path offered first.
    virtual QString ChooseSchemaFile(const QString& suggested) = 0;
};

// The two filters of the source-file dialog: .xls alone, and every kind of book read.
QStringList SourceFileFilters();
// The filter of the check command's dialog.
QString XmlFileFilter();
// The filter of the dialog that saves the log.
QString LogFileFilter();
// The filter of the dialog that saves the embedded schema.
QString SchemaFileFilter();

// WindowDialogs shown as QFileDialog over the window.
class FileDialogs : public WindowDialogs {
public:
    explicit FileDialogs(QWidget* parent) : FParent(parent) {}

    QString ChooseSourceFile(const QString& current) override;
    QString ChooseFolder(const QString& current) override;
    QString ChooseXmlFile(const QString& folder) override;
    QString ChooseLogFile(const QString& suggested) override;
    QString ChooseSchemaFile(const QString& suggested) override;

private:
    QWidget* FParent;
};

}  // namespace orv
