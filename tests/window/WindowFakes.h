#pragma once
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>

#include "app/window/MessageBoxPrompts.h"
#include "app/window/WindowDialogs.h"
#include "input/ReadExcelFile.h"
#include "input/SheetSource.h"

namespace orv::test {

// Message boxes answered by the test: each one is recorded as "kind: text"; questions take the
// next queued answer (Yes when none is queued). OnShow runs while a box "is open".
class FakePrompts : public WindowPrompts {
public:
    QStringList Shown;
    std::vector<bool> Answers;
    std::function<void()> OnShow;

    void Information(const QString& text) override { Record("Information", text); }
    bool Confirm(const QString& text) override {
        Record("Confirm", text);
        if (Answers.empty()) return true;
        const bool a = Answers.front();
        Answers.erase(Answers.begin());
        return a;
    }
    void Warning(const QString& text) override { Record("Warning", text); }
    void Error(const QString& text) override { Record("Error", text); }

private:
    void Record(const char* kind, const QString& text) {
        Shown.append(QString::fromLatin1(kind) + ": " + text);
        if (OnShow) OnShow();
    }
};

// File dialogs answered by the test; each call is counted, OnShow runs while one "is open".
class FakeDialogs : public WindowDialogs {
public:
    QString SourceFile, Folder, XmlFile, LogFile, SchemaFile;
    QString SuggestedLogFile;     // what the last save dialog of the log offered
    QString SuggestedSchemaFile;  // what the last save dialog of the schema offered
    QString XmlFolder;         // the folder the last check's dialog opened in
    int Calls = 0;
    std::function<void()> OnShow;

    QString ChooseSourceFile(const QString&) override { return Answer(SourceFile); }
    QString ChooseFolder(const QString&) override { return Answer(Folder); }
    QString ChooseXmlFile(const QString& folder) override {
        XmlFolder = folder;
        return Answer(XmlFile);
    }
    QString ChooseLogFile(const QString& suggested) override {
        SuggestedLogFile = suggested;
        return Answer(LogFile);
    }
    QString ChooseSchemaFile(const QString& suggested) override {
        SuggestedSchemaFile = suggested;
        return Answer(SchemaFile);
    }

private:
    QString Answer(const QString& path) {
        ++Calls;
        if (OnShow) OnShow();
        return path;
    }
};

// An in-memory first sheet with the native reader's numbering: the header in row 0 ("1".."19"
// unless given) and one book line per row below it.
class BookSheet : public SheetSource {
public:
    explicit BookSheet(const std::vector<QStringList>& lines, const QStringList& header = {}) {
        for (int c = 0; c < (header.isEmpty() ? 19 : int(header.size())); ++c)
            FCells[{0, c}] = header.isEmpty() ? QString::number(c + 1) : header[c];
        for (size_t r = 0; r < lines.size(); ++r)
            for (int c = 0; c < lines[r].size(); ++c) FCells[{int(r) + 1, c}] = lines[r][c];
    }
    const SheetLimits& Limits() const override { return FLimits; }
    QString DisplayText(int row, int col) override { return ValueText(row, col); }
    QString ValueText(int row, int col) override {
        const auto it = FCells.find({row, col});
        return it == FCells.end() ? QString() : it->second;
    }
    bool IsMerged(int, int) override { return false; }

private:
    SheetLimits FLimits = SheetLimits::Native();
    std::map<std::pair<int, int>, QString> FCells;
};

// A book line every check passes (columns 1, 2, 3, 14 and 15), and one whose invoice date is
// not a date.
inline QStringList CleanLine(int no) {
    QStringList t(19);
    t[0] = QString::number(no);
    t[1] = "06";  // an operation that needs no seller
    t[2] = QString::fromUtf8("%1 от 05.04.2021").arg(100 + no);
    t[13] = "1200,00";
    t[14] = "200,00";
    return t;
}
inline QStringList BadDateLine(int no) {
    QStringList t = CleanLine(no);
    t[2] = QString::fromUtf8("%1 от 31.02.2021").arg(100 + no);
    return t;
}

// An opener that serves the same in-memory book whatever the path.
inline SheetOpener OpenBook(std::vector<QStringList> lines, QStringList header = {}) {
    return [lines, header](const QString&, bool, const RegionalSettings&, const ReadProgress&) {
        return std::unique_ptr<SheetSource>(new BookSheet(lines, header));
    };
}

}  // namespace orv::test
