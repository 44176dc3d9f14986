#include <QDate>
#include <QUuid>
#include <memory>

#include "app/ConvertCommand.h"
#include "app/RunBookLines.h"
#include "book/FieldChecks.h"
#include "book/XMLSalesBook.h"

namespace orv {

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

    WriteBookLines(*writer, FContext.Table, s, lineDivider, FContext.Log, FContext.Bar);

    ConvertResult r;
    r.ErrCount = writer->ErrCount();
    r.OutputPath = path;
    if (writer->ErrCount() == 0 || aForced) {
        writer->Save();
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
