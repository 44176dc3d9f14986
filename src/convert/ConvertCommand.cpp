#include "convert/ConvertCommand.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "convert/RunFormat.h"
#include "book/FieldChecks.h"
#include "common/Digits.h"
#include "common/Trim.h"

namespace orv {

namespace {

// Clears a flag when the command returns, whatever way it leaves.
class RunningFlag {
public:
    explicit RunningFlag(bool& aFlag) : FFlag(aFlag) { FFlag = true; }
    ~RunningFlag() { FFlag = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& FFlag;
};

ConvertResult Rejected(ConvertPage aPage, FocusControl aFocus) {
    ConvertResult r;
    r.Outcome = ConvertOutcome::coRejected;
    r.Page = aPage;
    r.Focus = aFocus;
    return r;
}

ConvertResult Aborted(const QString& aText) {
    ConvertResult r;
    r.Outcome = ConvertOutcome::coAborted;
    r.ErrorText = aText;
    return r;
}

}  // namespace

std::optional<InputCheckFailure> CheckConvertInputs(const ConversionSettings& s) {
    using P = ConvertPage;
    using F = FocusControl;
    if (Trimmed(s.CompanyInn).isEmpty())
        return InputCheckFailure{
            QString::fromUtf8(
                "Пожалуйста, укажите ИНН!\r\nОн необходим для формирования имени файла"),
            P::cpMain, F::fcInn};
    if (Trimmed(s.CompanyKpp).isEmpty() && s.CompanyInn.size() < 12)
        return InputCheckFailure{
            QString::fromUtf8(
                "Пожалуйста, укажите КПП!\r\nОн необходим для формирования имени файла"),
            P::cpMain, F::fcKpp};
    if (Trimmed(s.SourcePath).isEmpty())
        return InputCheckFailure{
            QString::fromUtf8("Пожалуйста, укажите путь к файлу-источнику Excel!"), P::cpMain,
            F::fcSourceBrowse};
    if (!QFileInfo(s.SourcePath).isFile())
        return InputCheckFailure{
            QString::fromUtf8("Указанный файл-источник \"%1\" не существует!").arg(s.SourcePath),
            P::cpMain, F::fcSourceBrowse};
    if (Trimmed(s.DestinationFolder).isEmpty())
        return InputCheckFailure{
            QString::fromUtf8("Пожалуйста, укажите путь к каталогу назначения!"), P::cpMain,
            F::fcDestinationFolder};
    if (s.NumberDateDivider.isEmpty())
        return InputCheckFailure{
            QString::fromUtf8("Пожалуйста, укажите разделитель номер и даты СФ, документа!"),
            P::cpSettings, F::fcDivider};
    if (!QFileInfo(s.DestinationFolder).isDir())
        return InputCheckFailure{QString::fromUtf8("Каталог назначения не существует!"), P::cpMain,
                                 F::fcDestinationFolder};
    // A mistyped INN would name the file of another taxpayer: 10 or 12 digits (as typed: the
    // name takes them so) whose check digits are right.
    if (!InnCheckDigitsOk(s.CompanyInn))
        return InputCheckFailure{
            QString::fromUtf8("ИНН \"%1\" указан неверно: он должен состоять из 10 или 12 цифр "
                              "с верными контрольными цифрами!")
                .arg(s.CompanyInn),
            P::cpMain, F::fcInn};
    // The KPP and the codes are parts of the file name as typed, and the tax service checks the
    // name before the file: an organisation's KPP has the KPP's form (an individual's, if any,
    // too), and each code is 4 digits.
    if (!s.CompanyKpp.isEmpty() && !IsKpp(s.CompanyKpp))
        return InputCheckFailure{
            QString::fromUtf8("КПП \"%1\" указан неверно: он должен состоять из 9 знаков, "
                              "пятый и шестой - цифры или заглавные латинские буквы, остальные - "
                              "цифры, не \"00\" в начале!")
                .arg(s.CompanyKpp),
            P::cpMain, F::fcKpp};
    const struct {
        const QString& text;
        const char* name;
        F focus;
    } codes[] = {{s.MriCode, "МРИ", F::fcMri}, {s.IfnsCode, "ИФНС", F::fcIfns}};
    for (const auto& code : codes) {
        const QString name = QString::fromUtf8(code.name);
        if (Trimmed(code.text).isEmpty())
            return InputCheckFailure{
                QString::fromUtf8("Пожалуйста, укажите код %1!\r\nОн необходим для формирования "
                                  "имени файла")
                    .arg(name),
                P::cpMain, code.focus};
        if (code.text.size() != 4 ||
            !std::all_of(code.text.begin(), code.text.end(), [](QChar c) { return IsAsciiDigit(c); }))
            return InputCheckFailure{
                QString::fromUtf8("Код %1 \"%2\" указан неверно: он должен состоять из 4 цифр!")
                    .arg(name, code.text),
                P::cpMain, code.focus};
    }
    // The correction number of the return is written as a number: a text that is no integer
    // is refused here, before the book is read, not after it.
    if (!IntegerOf(s.CorrectionNumber))
        return InputCheckFailure{
            QString::fromUtf8("Номер корректировки \"%1\" указан неверно: он должен быть целым "
                              "числом!")
                .arg(s.CorrectionNumber),
            P::cpMain, F::fcCorrection};
    return std::nullopt;
}

QString FilePrefix(BookKind aKind) {
    return QString::fromLatin1(BookFormatOf(aKind, kNewestFormat).FilePrefix);
}

std::optional<InputCheckFailure> CheckSchemaInput(const ConversionSettings& aSettings) {
    TRunSchema schema;
    QString error;
    if (RunSchemaOf(aSettings, &schema, &error)) return std::nullopt;
    return InputCheckFailure{error, ConvertPage::cpSettings, FocusControl::fcSchema};
}

QString OutputFileName(const ConversionSettings& s, const QDate& aToday, const QUuid& aGuid) {
    const QString guid = aGuid.toString(QUuid::WithoutBraces).toUpper();
    return FilePrefix(s.Kind) + '_' + s.MriCode + '_' + s.IfnsCode + '_' + s.CompanyInn +
           s.CompanyKpp + '_' + aToday.toString(QStringLiteral("yyyyMMdd")) + '_' + guid +
           QStringLiteral(".xml");
}

QString OutputFilePath(const ConversionSettings& s, const QDate& aToday, const QUuid& aGuid) {
    return s.DestinationFolder + QDir::separator() + OutputFileName(s, aToday, aGuid);
}

ConvertResult ConvertCommand::Execute(bool aForced) {
    return Guarded(&ConvertCommand::RunCommand, aForced);
}

ConvertResult ConvertCommand::CreateBookFile(bool aForced) {
    return Guarded(&ConvertCommand::ConvertTable, aForced);
}

ConvertResult ConvertCommand::ConvertTable(bool aForced) {
    // The sheet rows stay: they belong to the table, which the caller has read.
    if (FContext.Problems != nullptr) FContext.Problems->Items.clear();
    FReadErrors = 0;
    return Convert(aForced);
}

ConvertResult ConvertCommand::Guarded(ConvertResult (ConvertCommand::*aStep)(bool), bool aForced) {
    if (FRunning) {
        ConvertResult busy;
        busy.Outcome = ConvertOutcome::coBusy;
        return busy;
    }
    RunningFlag running(FRunning);
    try {
        return (this->*aStep)(aForced);
    } catch (const ERunStopped&) {
        // Everything the run made is gone by now: the writer, its stores and the temporary
        // file of the save are released on the way out.
        FContext.Log.Append(QString::fromUtf8("Прервано пользователем."));
        ConvertResult r;
        r.Outcome = ConvertOutcome::coStopped;
        r.Format = VersionText(FContext.Settings.Format);
        return r;
    } catch (const std::exception& e) {
        return Aborted(QString::fromUtf8(e.what()));
    } catch (...) {
        return Aborted(QString::fromUtf8("Неизвестная ошибка"));
    }
}

ConvertResult ConvertCommand::RunCommand(bool aForced) {
    const ConversionSettings& s = FContext.Settings;
    FContext.Log.Clear();
    if (FContext.Problems != nullptr) FContext.Problems->Clear();
    if (auto failure = CheckConvertInputs(s)) {
        FContext.Prompts.Information(failure->Message);
        return Rejected(failure->Page, failure->Focus);
    }
    // A schema file that cannot serve is refused before the workbook is read.
    if (auto failure = CheckSchemaInput(s)) {
        FContext.Prompts.Information(failure->Message);
        return Rejected(failure->Page, failure->Focus);
    }

    InitXMLFields(FContext.Table, KindDescription(s.Kind));
    if (FContext.ShowPage) FContext.ShowPage(ConvertPage::cpMessages);
    ReadContext read{s,
                     FContext.Table,
                     FContext.Log,
                     FBar,
                     FContext.Prompts,
                     FContext.Regional,
                     FContext.Problems};
    // A workbook that could not be opened has had its cause said; the line below would
    // contradict it.
    bool opened = false;
    const SheetOpener open = FContext.OpenSheet ? FContext.OpenSheet : SheetOpener(OpenSheet);
    const bool found =
        ReadExcelFile(read, [&](const QString& path, bool automation, const RegionalSettings& rs,
                                const ReadProgress& progress) {
            std::unique_ptr<SheetSource> sheet = open(path, automation, rs, progress);
            opened = sheet != nullptr;
            return sheet;
        });
    // Problems of the header counted while reading are errors of the run.
    FReadErrors = read.ErrCount;
    if (!found) {
        if (opened)
            FContext.Log.Append(
                QString::fromUtf8("В файле \"%1\" не содержится Книга покупок, для нее не "
                                  "определены заголовки столбцов или имеются другие ошибки.")
                    .arg(s.SourcePath));
        ConvertResult r;
        r.Outcome = ConvertOutcome::coNoBook;
        r.Format = VersionText(s.Format);
        return r;
    }
    return Convert(aForced);
}

}  // namespace orv
