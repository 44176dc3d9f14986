#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "app/ConvertCommand.h"
#include "app/RunBookLines.h"
#include "app/SaveFailure.h"
#include "book/BookOutput.h"
#include "book/FieldChecks.h"
#include "book/XMLSalesBook.h"
#include "common/CodePage.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/SchemaMessages.h"
#include "validate/StreamCheck.h"
#include "validate/XSDValidator.h"

namespace orv {

namespace {

// The last check before a file is put in place: the bytes being saved stream through the
// schema of the book kind and the tax service's rules, so a file saved without forced output
// is one the check command accepts.
QString SchemaText(BookKind aKind) {
    const QByteArray bytes = SchemaBytes(aKind);
    QString text(bytes.size(), Qt::Uninitialized);
    DecodeCp1251(bytes.constData(), bytes.size(), reinterpret_cast<char16_t*>(text.data()));
    return text;
}

class TSchemaGuard : public TSaveGuard {
public:
    TSchemaGuard(BookKind aKind, const QString& aPath) {
        if (!FValidator.AddXsd(SchemaText(aKind)))
            throw EXMLWriteError(QStringLiteral("Схема XML не может быть загружена: ") +
                                 FValidator.Error());
        FCheck = std::make_unique<TStreamCheck>(FValidator.Schema(), aPath);
    }
    void Feed(const char* aData, size_t aSize) override { FCheck->Feed(aData, aSize); }
    bool Accept() override {
        FCheck->Finish();
        return FCheck->Valid();
    }
    const TStreamCheck& Check() const { return *FCheck; }

private:
    TXSDValidator FValidator;
    std::unique_ptr<TStreamCheck> FCheck;
};

// The book columns an element or attribute of a line element stands for, in the order the text
// names them; the parties' own INN and KPP name no column (seller and intermediary share them).
std::vector<int> ColumnsNamedIn(const QString& aText) {
    static const QHash<QString, int> kColumns = {
        {QStringLiteral("НомерПор"), 1},       {QStringLiteral("КодВидОпер"), 2},
        {QStringLiteral("НомСчФПрод"), 3},     {QStringLiteral("ДатаСчФПрод"), 3},
        {QStringLiteral("НомИспрСчФ"), 4},     {QStringLiteral("ДатаИспрСчФ"), 4},
        {QStringLiteral("НомКСчФПрод"), 5},    {QStringLiteral("ДатаКСчФПрод"), 5},
        {QStringLiteral("НомИспрКСчФ"), 6},    {QStringLiteral("ДатаИспрКСчФ"), 6},
        {QStringLiteral("ДокПдтвУпл"), 7},     {QStringLiteral("НомДокПдтвУпл"), 7},
        {QStringLiteral("ДатаДокПдтвУпл"), 7}, {QStringLiteral("ДатаУчТов"), 8},
        {QStringLiteral("СвПрод"), 10},        {QStringLiteral("СвПос"), 12},
        {QStringLiteral("ОКВ"), 13},           {QStringLiteral("СтоимПокупВ"), 14},
        {QStringLiteral("СумНДСВыч"), 15},     {QStringLiteral("СумНДС"), 15},
        {QStringLiteral("РегНомПросл"), 16},   {QStringLiteral("ОКЕИ"), 17},
        {QStringLiteral("КолТовПросл"), 18},   {QStringLiteral("СтоимТовПросл"), 19},
    };
    static const QRegularExpression kWord(QStringLiteral("[\\x{0400}-\\x{04FF}]+"));
    std::vector<int> columns;
    for (auto it = kWord.globalMatch(aText); it.hasNext();) {
        const auto found = kColumns.constFind(it.next().captured());
        if (found != kColumns.constEnd() &&
            std::find(columns.begin(), columns.end(), *found) == columns.end())
            columns.push_back(*found);
    }
    return columns;
}

// What the guard found, one counted line each, named by the book line it lies in (outside the
// lines: the last line written, as the totals' messages are). The line's НомерПор is its
// column-1 text as written (NormalizeAmount), which leads back to the book line.
void ReportGuard(const TCheckResult& aCheck, TXMLSalesBook& aBook, const ColumnTable& aTable) {
    TFieldChecks& checks = aBook.Checks();
    QHash<QString, int> lineOf;
    const TextList& numbers = aTable[0].StrValues;
    for (qsizetype i = numbers.size() - 1; i >= 0; --i)
        lineOf.insert(NormalizeAmount(numbers.at(i)), int(i));
    auto report = [&](const QString& aLineNo, const QString& aWhat, const QString& aText) {
        const int line = aLineNo.isEmpty() ? -1 : lineOf.value(aLineNo, -1);
        checks.SetLine(line, line >= 0 ? numbers.at(line) : QString());
        // The text read: the cell of the first column the problem names.
        const std::vector<int> columns = ColumnsNamedIn(aText);
        checks.SetField(columns, line >= 0 && !columns.empty()
                                     ? aTable[size_t(columns.front() - 1)].StrValues.at(line)
                                     : QString());
        checks.Report(QStringLiteral("№") + (aLineNo.isEmpty() ? aBook.CurNo() : aLineNo) + aWhat +
                      aText);
    };
    if (!aCheck.ParseError.isEmpty())
        report(QString(), QStringLiteral(": Файл XML не прошел проверку: "), aCheck.ParseError);
    for (const TCheckProblem& p : aCheck.SchemaErrors)
        report(p.LineNo, QStringLiteral(": Файл XML не прошел проверку по схеме: "),
               SchemaMessageText(p.Text, QString()));
    for (const TCheckProblem& p : aCheck.RuleProblems)
        report(p.LineNo, QStringLiteral(": Файл XML не прошел проверку по правилам формата: "),
               p.Text);
}

// The check of a document whose lines take at least aMinBytes, in two halves at once; nothing
// for a shorter one or one the halves cannot tell.
std::optional<TCheckResult> CheckLinesInHalves(TXMLSalesBook& aWriter, BookKind aKind,
                                               const QString& aPath, qint64 aMinBytes) {
    TBookText text;
    if (!aWriter.LineParts(aMinBytes, &text.Head, &text.LineFiles, &text.Tail)) return std::nullopt;
    return CheckInHalves(SchemaText(aKind), aPath, text);
}

}  // namespace

// The conversion proper. The writer lives for this call only and is released on every path;
// errors (a correction number that is not an integer, a file that cannot be written) leave
// through the caller, which reports them as an aborted run.
ConvertResult ConvertCommand::Convert(bool aForced) {
    const ConversionSettings& s = FContext.Settings;
    const int correction = StrToInt(s.CorrectionNumber);
    const int lines = int(FContext.Table[0].StrValues.size());
    FContext.Bar.SetPosition(0);
    FContext.Bar.SetMaximum(lines);

    const QString path = OutputFilePath(s, QDate::currentDate(), QUuid::createUuid());
    const QString lineDivider = divider(s, UsesAutomation(s));
    const BookContext book{s,           FContext.Log,     FContext.Prompts, FContext.Regional,
                           lineDivider, FContext.Problems};
    auto writer =
        std::make_unique<TXMLSalesBook>(path, correction, s.LastActual, int(s.Kind), book);
    writer->SetFormWithErrors(aForced);
    if (aForced)
        FContext.Log.Append(QString::fromUtf8(
            "Формирование XML-файла в любом случае (при наличии ошибок) включено!"));
    // The writer leaves the book out then; the file is still saved, with the header alone.
    if (s.LastActual && correction > 0)
        FContext.Log.Append(
            QString::fromUtf8("Ранее переданные сведения актуальны (номер корректировки %1): %2 в "
                              "файл не включается, файл содержит только заголовок.")
                .arg(correction)
                .arg(s.Kind == BookKind::AdditionalSheet
                         ? QString::fromUtf8("дополнительный лист книги покупок")
                         : QString::fromUtf8("книга покупок")));

    WriteBookLines(*writer, FContext.Table, s, lineDivider, FContext.Log, FContext.Bar,
                   FContext.LinesPerShare);
    // A book of the other layout fails on nearly every line: said once, after the lines'
    // problems, where the log is read.
    if (writer->ErrCount() > 0) {
        const QString hint = LayoutHint(FContext.Table, s, FContext.LayoutChoice);
        if (!hint.isEmpty()) FContext.Log.Append(hint);
    }

    ConvertResult r;
    r.ErrCount = writer->ErrCount();
    r.OutputPath = path;
    bool saved = false;
    // A file that cannot be written ends the run as one not made, and the log says why.
    std::optional<EXMLWriteError> writeFailure;
    auto save = [&](TSaveGuard* aGuard) {
        try {
            return writer->Save(aGuard);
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
                CheckLinesInHalves(*writer, s.Kind, path, FContext.CheckHalvesFrom)) {
            if (halves->Valid())
                saved = save(nullptr);
            else
                ReportGuard(*halves, *writer, FContext.Table);
        } else {
            TSchemaGuard guard(s.Kind, path);
            saved = save(&guard);
            if (!saved && !writeFailure)
                ReportGuard(ResultOf(guard.Check()), *writer, FContext.Table);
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
