/*
 * Builds one book document. The constructor fills the attributes of "Файл" and "Документ" from the
 * format and the file name and, unless the data is last-actual, adds the empty book element.
 * WriteLine turns each line's cells into a line element through the kind's steps, which write only
 * through the line primitives here. Save hands the assembled document to TXMLBookOutput and turns
 * a failure into EXMLWriteError. FLineRejected is shared by all the primitives and cleared by each
 * WriteLine, so a rejected line is still fully checked while nothing more of it is written.
 */
#include "book/BookWriter.h"

#include <QVarLengthArray>

#include "book/BookOutput.h"
#include "common/Digits.h"
#include "common/Trim.h"

namespace orv {

QString FileIdOf(const QString& aPath) {
    qsizetype slash = aPath.lastIndexOf(QLatin1Char('/'));
    slash = std::max(slash, aPath.lastIndexOf(QLatin1Char('\\')));
    const QString name = Trimmed(aPath.mid(slash + 1));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString ProgramVersion() { return QStringLiteral(ORVENDA_VERSION); }

int StrToInt(const QString& aText) {
    // The message quotes the text as given, before trimming.
    if (const std::optional<int> value = IntegerOf(Trimmed(aText))) return *value;
    throw EConvertError(QStringLiteral("\"") + aText +
                        QStringLiteral("\" не является целым числом"));
}

TBookWriter::TBookWriter(const QString& aFileName, int aCorrNum, bool aLastActual,
                         const TBookFormat& aFormat, const BookContext& aContext)
    : FContext(aContext),
      FFormat(aFormat),
      FChecks(aContext.Log),
      FLastActual(aLastActual),
      FCorrNo(aCorrNum),
      FFileName(aFileName),
      FOutput(std::make_unique<TXMLBookOutput>()) {
    FChecks.SetProblems(aContext.Problems);
    FChecks.SetYears(FFormat.Years);
    // One encoded name per format field, made here once; XmlName looks them up by the field's Id.
    for (const TField& field : FFormat.Fields) FXmlNames.emplace_back(field.Xml);
    TXMLBookOutput::Node root = FOutput->Root();
    TXMLBookOutput::SetAttr(root, "ИдФайл", FileIdOf(aFileName));
    TXMLBookOutput::SetAttr(root, "ВерсПрог",
                            QStringLiteral("Orvenda, версия ") + ProgramVersion());
    TXMLBookOutput::SetAttr(root, "ВерсФорм", QString::fromLatin1(FFormat.VersionText));
    TXMLBookOutput::Node document = FOutput->Document();
    TXMLBookOutput::SetAttr(document, "Индекс", QString::fromLatin1(FFormat.Index));
    TXMLBookOutput::SetAttr(document, "НомКорр", QString::number(aCorrNum));
    // The flag attribute exists only for a correction (number above zero): "1" for last-actual
    // data, "0" otherwise.
    if (aCorrNum > 0)
        TXMLBookOutput::SetAttr(document, FFormat.FlagAttr,
                                aLastActual ? QStringLiteral("1") : QStringLiteral("0"));
    // Without last-actual data the book element is added now, so the document has it even when no
    // line is ever written.
    if (!aLastActual) FOutput->AppendBook(FFormat.BookElement);
    // Made last: the steps receive this writer, whose format, checks and output are ready by then.
    FSteps = MakeLineSteps(*this);
}

TBookWriter::~TBookWriter() = default;

bool TBookWriter::Inactive() const { return (FLastActual && FCorrNo > 0) || !FOutput; }

bool TBookWriter::Save(TSaveGuard* aGuard) {
    QString error;
    bool refused = false;
    if (FOutput->Save(FFileName, &error, aGuard, &refused)) return true;
    // A refusal by the guard is a plain false; any other failure becomes an exception carrying the
    // system error number, the output's own text and the folder it was writing in.
    if (refused) return false;
    throw EXMLWriteError(QStringLiteral("Не удалось сохранить XML файл \"") + FFileName +
                             QStringLiteral("\": ") + error,
                         FOutput->SaveErrno(), error, FOutput->SaveFolder());
}

TLineCells::TLineCells(const std::vector<TBookColumn>& aColumns) {
    int last = 0;
    for (const TBookColumn& c : aColumns) {
        FIds.push_back(c.Id);
        last = std::max(last, c.Id);
    }
    // Sized by the highest id, not by the count, so a cell is reached by its id directly: ids 3
    // and 7 give 8 slots, the ones between staying empty. There is at least one slot even with no
    // columns.
    FTexts.resize(size_t(last) + 1);
}

bool TBookWriter::HasLine() const { return FOutput->HasLine(); }

void TBookWriter::SetLineAttr(const TField& aField, const QString& aText) {
    const TXmlName& name = XmlName(aField);
    // A field whose name is none has no place in this format and is skipped without a word.
    if (FLineRejected || name.IsNone()) return;
    FOutput->LineAttr(name, aText);
}

void TBookWriter::SetLineAmount(const TField& aField, const QString& aText) {
    if (FLineRejected) return;
    // Normalised on the stack (all real amounts are short).
    QVarLengthArray<char16_t, 64> normalized(aText.size());
    const qsizetype n = NormalizeAmountInto(aText, normalized.data());
    FOutput->LineAttr(XmlName(aField), QStringView(normalized.data(), n));
}

void TBookWriter::AppendLineText(const TField& aField, const QString& aText) {
    if (!FLineRejected) FOutput->LineText(XmlName(aField), aText);
}

void TBookWriter::OpenLineChild(const TField& aField) {
    if (!FLineRejected) FOutput->Child(XmlName(aField));
}

void TBookWriter::OpenNested(const TField& aField) {
    if (!FLineRejected) FOutput->Nested(XmlName(aField));
}

void TBookWriter::SetChildAttr(const TField& aField, const QString& aText) {
    if (!FLineRejected) FOutput->ChildAttr(XmlName(aField), aText);
}

void TBookWriter::Reject(bool aEvenForced) {
    // With forced output (FormWithErrors) a plain reject is ignored and the line is still written;
    // only aEvenForced rejects it then.
    if (aEvenForced || !FChecks.FormWithErrors()) FLineRejected = true;
}

QString TBookWriter::CleanText(const TField& aField, const QString& aText) {
    // A text without control characters is returned as it is, with no warning.
    if (!HasControlCharacters(aText)) return aText;
    const QString clean = ReplaceControlCharacters(aText);
    FChecks.Warn(aField, aText,
                 FChecks.Prefix() + QStringLiteral(": Поле \"") + FieldTitle(aField) +
                     QStringLiteral("\": управляющие символы заменены пробелами, значение \"") +
                     clean + QStringLiteral("\" (предупреждение)"));
    return clean;
}

TBookWriter::LineOutcome TBookWriter::WriteLine(const TLineCells& aCells) {
    // Cleared first, so every early return below reports that no line was started.
    FLineStarted = false;
    if (Inactive()) return LineOutcome::loNotStarted;
    const TField& number = FFormat.Field(FieldId::fiLineNumber);
    const QString& no = aCells(number.Column);
    // A blank number (spaces only) is reported and no line element is made.
    if (Trimmed(no).isEmpty()) {
        FChecks.Report(number, no,
                       QStringLiteral("Не указан номер строки ") +
                           QString::fromUtf8(FFormat.Description->OfBook));
        return LineOutcome::loNotStarted;
    }
    // The number is set before the line starts, so every check of this line names it.
    FChecks.SetCurNo(no);
    // NewLine finishes and stores the line written before.
    FOutput->NewLine(FFormat.BookElement, FFormat.LineElement);
    FLineStarted = true;
    // Rejection belongs to a single line, so it is cleared for each new one.
    FLineRejected = false;
    WriteLineNumber(no);
    FSteps->Write(aCells);
    auto limitReached = [this] {
        return FChecks.ErrCount() > kErrorLimit && !FChecks.FormWithErrors();
    };
    // Checked after the line's own attributes: a line at the limit gets neither its parts nor its
    // End checks, though its element was already started.
    if (limitReached()) return LineOutcome::loLimit;
    FSteps->WriteParts(aCells);
    FSteps->End();
    // Checked again, because the parts and End may add errors of their own.
    if (limitReached()) return LineOutcome::loLimit;
    return FLineRejected ? LineOutcome::loRejected : LineOutcome::loWritten;
}

// The line number, a positive integer; a number that cannot be written ends the line also in
// forced output.
void TBookWriter::WriteLineNumber(const QString& aNo) {
    const TField& no = FFormat.Field(FieldId::fiLineNumber);
    // CheckValue runs only when CheckNumber passed.
    if (FChecks.CheckNumber(no, aNo) && FChecks.CheckValue(no, aNo))
        SetLineAmount(no, aNo);
    else
        Reject(true);
}

}  // namespace orv
