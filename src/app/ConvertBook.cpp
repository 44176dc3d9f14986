#include <QDate>
#include <QUuid>
#include <memory>

#include "app/ConvertCommand.h"
#include "app/RunBookLines.h"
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
class TSchemaGuard : public TSaveGuard {
public:
    TSchemaGuard(BookKind aKind, const QString& aPath) {
        const QByteArray bytes = SchemaBytes(aKind);
        QString text(bytes.size(), Qt::Uninitialized);
        DecodeCp1251(bytes.constData(), bytes.size(), reinterpret_cast<char16_t*>(text.data()));
        if (!FValidator.AddXsd(text))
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

// What the guard found, one counted line each, named by the book line it lies in (outside the
// lines: the last line written, as the totals' messages are).
void ReportGuard(const TStreamCheck& aCheck, TXMLSalesBook& aBook) {
    TFieldChecks& checks = aBook.Checks();
    auto lineOf = [&aBook](const QString& aLineNo) {
        return QStringLiteral("№") + (aLineNo.isEmpty() ? aBook.CurNo() : aLineNo);
    };
    if (!aCheck.ParseError().isEmpty())
        checks.Report(lineOf(QString()) + QStringLiteral(": Файл XML не прошел проверку: ") +
                      aCheck.ParseError());
    for (const TCheckProblem& p : aCheck.SchemaErrors())
        checks.Report(lineOf(p.LineNo) +
                      QStringLiteral(": Файл XML не прошел проверку по схеме: ") +
                      SchemaMessageText(p.Text, QString()));
    for (const TCheckProblem& p : aCheck.RuleProblems())
        checks.Report(lineOf(p.LineNo) +
                      QStringLiteral(": Файл XML не прошел проверку по правилам формата: ") +
                      p.Text);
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
    const BookContext book{s, FContext.Log, FContext.Prompts, FContext.Regional, lineDivider};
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

    WriteBookLines(*writer, FContext.Table, s, lineDivider, FContext.Log, FContext.Bar);

    ConvertResult r;
    r.ErrCount = writer->ErrCount();
    r.OutputPath = path;
    bool saved = false;
    if (aForced) {
        saved = writer->Save();
    } else if (writer->ErrCount() == 0) {
        // Forced output writes the file as it stands; otherwise the file must pass the check.
        TSchemaGuard guard(s.Kind, path);
        saved = writer->Save(&guard);
        if (!saved) ReportGuard(guard.Check(), *writer);
    }
    r.ErrCount = writer->ErrCount();
    if (saved) {
        FContext.Log.Append(QString::fromUtf8("XML файл сохранен под именем \"%1\".").arg(path));
        r.Outcome = ConvertOutcome::coSaved;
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
