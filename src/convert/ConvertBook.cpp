#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "convert/ConvertCommand.h"
#include "convert/LayoutHint.h"
#include "convert/RunBookLines.h"
#include "convert/RunFormat.h"
#include "convert/SaveFailure.h"
#include "book/BookOutput.h"
#include "book/FieldChecks.h"
#include "book/BookWriter.h"
#include "common/CodePage.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/SchemaMessages.h"
#include "validate/StreamCheck.h"
#include "validate/XSDValidator.h"

namespace orv {

namespace {

// The last check before a file is put in place: the bytes being saved stream through the
// schema of the run (RunSchemaOf) and the tax service's rules, so a file saved without forced
// output is one the check command accepts.
// Every save is a stop point of the run: a stop requested while the file is written leaves at
// the next block, before the file is put in place (the temporary file goes with the save).
class TStopGuard : public TSaveGuard {
public:
    explicit TStopGuard(const StopFlag* aStop) : FStop(aStop) {}
    void Feed(const char*, size_t) override { ThrowIfStopped(FStop); }
    bool Accept() override {
        ThrowIfStopped(FStop);
        return true;
    }

private:
    const StopFlag* FStop;
};

class TSchemaGuard : public TSaveGuard {
public:
    TSchemaGuard(const QString& aSchema, const QString& aPath, const StopFlag* aStop)
        : FStop(aStop) {
        if (!FValidator.AddXsd(aSchema))
            throw EXMLWriteError(QStringLiteral("Схема XML не может быть загружена: ") +
                                 FValidator.Error());
        FCheck = std::make_unique<TStreamCheck>(FValidator.Schema(), aPath);
    }
    void Feed(const char* aData, size_t aSize) override {
        FStop.Feed(aData, aSize);
        FCheck->Feed(aData, aSize);
    }
    bool Accept() override {
        FCheck->Finish();
        return FStop.Accept() && FCheck->Valid();
    }
    const TStreamCheck& Check() const { return *FCheck; }

private:
    TStopGuard FStop;
    TXSDValidator FValidator;
    std::unique_ptr<TStreamCheck> FCheck;
};

// The book columns an element or attribute of a line element stands for, in the order the text
// names them (from the fields of the document's format); a name that stands in two columns (a
// party's INN and KPP, which seller and intermediary share) names none.
std::vector<int> ColumnsNamedIn(const TBookFormat& aFormat, const QString& aText) {
    QHash<QString, int> kColumns;
    for (const TField& f : aFormat.Fields) {
        if (f.Xml == nullptr || f.Column <= 0) continue;
        const QString name = QString::fromUtf8(f.Xml);
        const auto known = kColumns.constFind(name);
        kColumns.insert(name, known == kColumns.constEnd() || *known == f.Column ? f.Column : 0);
    }
    static const QRegularExpression kWord(QStringLiteral("[\\x{0400}-\\x{04FF}]+"));
    std::vector<int> columns;
    for (auto it = kWord.globalMatch(aText); it.hasNext();) {
        const auto found = kColumns.constFind(it.next().captured());
        if (found != kColumns.constEnd() && *found > 0 &&
            std::find(columns.begin(), columns.end(), *found) == columns.end())
            columns.push_back(*found);
    }
    return columns;
}

// What the guard found, one counted line each, named by the book line it lies in (outside the
// lines: the last line written, as the totals' messages are). The line's НомерПор is its
// column-1 text as written (NormalizeAmount), which leads back to the book line.
void ReportGuard(const TCheckResult& aCheck, TBookWriter& aBook, const ColumnTable& aTable,
                 bool aLibxmlText) {
    TFieldChecks& checks = aBook.Checks();
    QHash<QString, int> lineOf;
    const TextList& numbers = aTable.Numbers();
    for (qsizetype i = numbers.size() - 1; i >= 0; --i)
        lineOf.insert(NormalizeAmount(numbers.at(i)), int(i));
    auto report = [&](const QString& aLineNo, const QString& aWhat, const QString& aText) {
        const int line = aLineNo.isEmpty() ? -1 : lineOf.value(aLineNo, -1);
        checks.SetLine(line, line >= 0 ? numbers.at(line) : QString());
        // The text read: the cell of the first column the problem names.
        const std::vector<int> columns = ColumnsNamedIn(aBook.Format(), aText);
        checks.Report(columns,
                      line >= 0 && !columns.empty() ? CellText(aTable, columns.front(), line)
                                                    : QString(),
                      QStringLiteral("№") + (aLineNo.isEmpty() ? aBook.CurNo() : aLineNo) + aWhat +
                          aText);
    };
    if (!aCheck.ParseError.isEmpty())
        report(QString(), QStringLiteral(": Файл XML не прошел проверку: "), aCheck.ParseError);
    for (const TCheckProblem& p : aCheck.SchemaErrors)
        report(p.LineNo, QStringLiteral(": Файл XML не прошел проверку по схеме: "),
               SchemaMessageText(p.Text, QString(), aLibxmlText));
    for (const TCheckProblem& p : aCheck.RuleProblems)
        report(p.LineNo, QStringLiteral(": Файл XML не прошел проверку по правилам формата: "),
               p.Text);
}

// The check of a document whose lines take at least aMinBytes, in two halves at once; nothing
// for a shorter one or one the halves cannot tell.
std::optional<TCheckResult> CheckLinesInHalves(TBookWriter& aWriter, const QString& aSchema,
                                               const QString& aPath, qint64 aMinBytes) {
    TBookText text;
    if (!aWriter.Output().LineParts(aMinBytes, &text.Head, &text.LineFiles, &text.Tail,
                                       &text.LineStarts))
        return std::nullopt;
    return CheckInHalves(aSchema, aPath, text);
}

}  // namespace

// The conversion proper. The writer lives for this call only and is released on every path;
// errors (a correction number that is not an integer, a file that cannot be written) leave
// through the caller, which reports them as an aborted run, and so does a stop (ERunStopped).
ConvertResult ConvertCommand::Convert(bool aForced) {
    const ConversionSettings& s = FContext.Settings;
    TRunSchema schema;
    QString schemaError;
    if (!RunSchemaOf(s, &schema, &schemaError)) {
        FContext.Prompts.Information(schemaError);
        ConvertResult r;
        r.Outcome = ConvertOutcome::coRejected;
        r.Page = ConvertPage::cpSettings;
        r.Focus = FocusControl::fcSchema;
        return r;
    }
    // The log's first line of the conversion names the format and schema written for.
    FContext.Log.Append(FormatLogLine(s));
    for (const QString& warning : schema.Warnings) FContext.Log.Append(warning);
    const int correction = StrToInt(s.CorrectionNumber);
    const int lines = int(FContext.Table.Numbers().size());
    FBar.SetPosition(0);
    FBar.SetMaximum(lines);

    const QString path = OutputFilePath(s, QDate::currentDate(), QUuid::createUuid());
    const QString lineDivider = divider(s, UsesAutomation(s));
    const BookContext book{s,           FContext.Log,     FContext.Prompts, FContext.Regional,
                           lineDivider, FContext.Problems};
    auto writer =
        std::make_unique<TBookWriter>(path, correction, s.LastActual, BookFormatOf(s), book);
    writer->SetFormWithErrors(aForced);
    writer->Checks().AddErrors(FReadErrors);
    if (aForced)
        FContext.Log.Append(QString::fromUtf8(
            "Формирование XML-файла в любом случае (при наличии ошибок) включено!"));
    // The writer leaves the book out then; the file is still saved, with the header alone.
    if (s.LastActual && correction > 0)
        FContext.Log.Append(
            QString::fromUtf8("Ранее переданные сведения актуальны (номер корректировки %1): %2 в "
                              "файл не включается, файл содержит только заголовок.")
                .arg(correction)
                .arg(QString::fromUtf8(BookFormatOf(s).KindName)));

    // A book of the other layout fails on nearly every line: the cause is said once, first,
    // before the lines' problems it explains.
    if (lines > 0) {
        const QString hint = LayoutHint(FContext.Table, s, FContext.LayoutChoice);
        if (!hint.isEmpty()) FContext.Log.Append(hint);
    }
    WriteBookLines(*writer, book, FContext.Table, FBar, FContext.LinesPerShare);
    ThrowIfStopped(FContext.Stop);

    ConvertResult r;
    r.ErrCount = writer->ErrCount();
    r.OutputPath = path;
    r.Format = VersionText(s.Format);
    bool saved = false;
    // A file that cannot be written ends the run as one not made, and the log says why.
    std::optional<EXMLWriteError> writeFailure;
    TStopGuard stopGuard(FContext.Stop);
    auto save = [&](TSaveGuard* aGuard) {
        try {
            return writer->Save(aGuard != nullptr ? aGuard : &stopGuard);
        } catch (const EXMLWriteError& e) {
            writeFailure = e;
            return false;
        }
    };
    if (aForced) {
        saved = save(nullptr);
    } else if (writer->ErrCount() == 0) {
        // Forced output writes the file as it stands; otherwise the file must pass the check:
        // a long document in two halves at once before it is written, any other (or one the
        // halves cannot tell) as its bytes are written.
        if (const std::optional<TCheckResult> halves =
                CheckLinesInHalves(*writer, schema.Text, path, FContext.CheckHalvesFrom)) {
            ThrowIfStopped(FContext.Stop);  // the check of a long document takes a while
            if (halves->Valid())
                saved = save(nullptr);
            else
                ReportGuard(*halves, *writer, FContext.Table, FContext.LibxmlText);
        } else {
            TSchemaGuard guard(schema.Text, path, FContext.Stop);
            saved = save(&guard);
            if (!saved && !writeFailure)
                ReportGuard(ResultOf(guard.Check()), *writer, FContext.Table, FContext.LibxmlText);
        }
    }
    r.ErrCount = writer->ErrCount();
    if (saved) {
        FContext.Log.Append(QString::fromUtf8("XML файл сохранен под именем \"%1\".").arg(path));
        r.Outcome = ConvertOutcome::coSaved;
    } else if (writeFailure) {
        r.WriteFailure =
            SaveFailureCause(writeFailure->Errno(), writeFailure->Folder(), writeFailure->Reason());
        FContext.Log.Append(SaveFailureLine(path, r.WriteFailure));
        r.Outcome = ConvertOutcome::coNotSaved;
    } else {
        FContext.Log.Append(
            QString::fromUtf8("Во время выполнения обнаружены ошибки! XML файл не сформирован."));
        r.Outcome = ConvertOutcome::coNotSaved;
    }
    writer.reset();
    FContext.Log.Append(QString::fromUtf8("Выполнение завершено!"));
    return r;
}

}  // namespace orv
