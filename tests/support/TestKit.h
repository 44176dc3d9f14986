#pragma once
// What most test programs share: UTF-8 literals as QString, readable QString values in failure
// messages, the fixtures' paths, files written in one step, and the recording fakes of the
// message boxes and the progress bar.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

#include "common/Progress.h"
#include "common/UserPrompts.h"

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orv {
// The purchase book's column 7а, by its id in the kind's description (the one after 19).
inline constexpr int kColumn7a = 20;
}  // namespace orv

namespace orv::test {

inline QString U(const char* s) { return QString::fromUtf8(s); }

// The path of a file under tests/fixtures ("xls/lo-book.xls").
inline QString Fixture(const char* name) {
    return QStringLiteral(ORVENDA_FIXTURES_DIR "/") + QString::fromUtf8(name);
}

// Writes a file of these bytes (an empty one for none); true when it was written whole.
inline bool WriteFile(const QString& path, const QByteArray& bytes = QByteArray()) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Progress that records what it was told.
class RecordingProgress : public Progress {
public:
    void SetMaximum(int max) override { Maximum = max; }
    void SetPosition(int pos) override { Positions.push_back(pos); }
    void ProcessEvents() override { ++EventRuns; }
    int Maximum = -1;
    std::vector<int> Positions;
    int EventRuns = 0;
};

// Message boxes answered by the test; every box is recorded.
class RecordingPrompts : public UserPrompts {
public:
    void Information(const QString& text) override { Infos.append(text); }
    bool Confirm(const QString& text) override {
        Questions.append(text);
        return Answer;
    }
    void Warning(const QString& text) override { Warnings.append(text); }
    bool Answer = true;
    QStringList Infos, Questions, Warnings;
};

}  // namespace orv::test
