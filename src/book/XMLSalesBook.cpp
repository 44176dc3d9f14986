/*
 * Builds the XML writer of a book. The constructor takes the context's format, or looks one up by
 * data type, and prepares the checks, each field's texts and the party suffixes. It then writes
 * the root and document attributes. Inactive decides whether anything is written at all, and Save
 * writes the file: it returns false when the save is refused and throws on any other failure.
 */
#include "book/XMLSalesBook.h"

#include "book/BookOutput.h"
#include "common/Digits.h"
#include "common/Trim.h"

namespace orv {

// Takes the name after the last "/" or "\", trimmed, and drops its last extension. For example
// "C:\out\book.v2.xml" gives "book.v2". With no slash, the index stays at -1 and the whole path is
// used.
QString FileIdOf(const QString& aPath) {
    qsizetype slash = aPath.lastIndexOf(QLatin1Char('/'));
    slash = std::max(slash, aPath.lastIndexOf(QLatin1Char('\\')));
    const QString name = Trimmed(aPath.mid(slash + 1));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

namespace {

// The writer's book kind: aDataType is the kind's number. A number that is no kind is refused
// by the format lookup (BookFormatOf), never taken for another kind.
BookKind KindOfDataType(int aDataType) { return BookKind(aDataType); }

}  // namespace

QString ProgramVersion() { return QStringLiteral(ORVENDA_VERSION); }

// The text is trimmed before it is read, so " 12 " gives 12. Any text that is not an integer
// throws EConvertError, naming the untrimmed text.
int StrToInt(const QString& aText) {
    if (const std::optional<int> value = IntegerOf(Trimmed(aText))) return *value;
    throw EConvertError(QStringLiteral("\"") + aText +
                        QStringLiteral("\" не является целым числом"));
}

TXMLSalesBook::TXMLSalesBook(const QString& aFileName, int aCorrNum, bool aLastActual,
                             int aDataType, const BookContext& aContext)
    : FContext(aContext),
      FFormat(aContext.Format != nullptr
                  ? *aContext.Format
                  : BookFormatOf(KindOfDataType(aDataType), aContext.Settings.Format)),
      FChecks(aContext.Log),
      FLastActual(aLastActual),
      FCorrNo(aCorrNum),
      FDataType(aDataType),
      FFileName(aFileName),
      FOutput(std::make_unique<TXMLBookOutput>()) {
    FChecks.SetProblems(aContext.Problems);
    FChecks.SetYears(FFormat.Years);
    for (const TField& field : FFormat.Fields)
        FFieldTexts.push_back({QString::fromUtf8(field.Format), QString::fromUtf8(field.Suffix),
                               TXmlName(field.Xml)});
    // A party's INN or KPP is named with the party and the book's column, so that the seller's
    // INN is not taken for the reporting company's own.
    const FieldId parties[2] = {FieldId::fiSeller, FieldId::fiAgent};
    const char* partyNames[2] = {"продавца", "посредника"};
    const char* valueNames[3] = {"ИНН", "КПП", "ИНН"};
    // Index v 0 and 1 are the organisation's INN and KPP, and 2 is the individual's INN. For
    // example, v 1 and p 0 give " / КПП продавца (графа N)", where N is the seller field's column.
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 3; ++v)
            FPartySuffixes[p][v] =
                QStringLiteral(" / %1 %2 (графа %3)")
                    .arg(QString::fromUtf8(valueNames[v]), QString::fromUtf8(partyNames[p]))
                    .arg(FFormat.Field(parties[p]).Column);
    // Without a context format, the tax name comes from the format of the settings' kind in this
    // format's version, not from FFormat.
    FTaxXml = TXmlName(
        aContext.Format != nullptr
            ? FFormat.Field(FieldId::fiTax).Xml
            : BookFormatOf(aContext.Settings.Kind, FFormat.Version).Field(FieldId::fiTax).Xml);
    TXMLBookOutput::Node root = FOutput->Root();
    TXMLBookOutput::SetAttr(root, "ИдФайл", FileIdOf(aFileName));
    TXMLBookOutput::SetAttr(root, "ВерсПрог",
                            QStringLiteral("Orvenda, версия ") + ProgramVersion());
    TXMLBookOutput::SetAttr(root, "ВерсФорм", QString::fromLatin1(FFormat.VersionText));
    TXMLBookOutput::Node document = FOutput->Document();
    TXMLBookOutput::SetAttr(document, "Индекс", QString::fromLatin1(FFormat.Index));
    TXMLBookOutput::SetAttr(document, "НомКорр", QString::number(aCorrNum));
    // The flag attribute is written only for a correction, that is, a number above 0.
    if (aCorrNum > 0)
        TXMLBookOutput::SetAttr(document, FFormat.FlagAttr,
                                aLastActual ? QStringLiteral("1") : QStringLiteral("0"));
    if (!aLastActual) FOutput->AppendBook(FFormat.BookElement);
}

// The writer's own format is reused for its own kind. Any other kind is looked up in the same
// version.
const TBookFormat& TXMLSalesBook::FormatOf(int aDataType) const {
    const BookKind kind = KindOfDataType(aDataType);
    return kind == FFormat.Kind ? FFormat : BookFormatOf(kind, FFormat.Version);
}

TXMLSalesBook::~TXMLSalesBook() = default;

// Nothing is written for a correction that is the last actual one, or once there is no output.
bool TXMLSalesBook::Inactive() const { return (FLastActual && FCorrNo > 0) || !FOutput; }

// Returns true on success and false when the save was refused. Any other failure throws with the
// output's errno and folder.
bool TXMLSalesBook::Save(TSaveGuard* aGuard) {
    QString error;
    bool refused = false;
    if (FOutput->Save(FFileName, &error, aGuard, &refused)) return true;
    if (refused) return false;
    throw EXMLWriteError(QStringLiteral("Не удалось сохранить XML файл \"") + FFileName +
                             QStringLiteral("\": ") + error,
                         FOutput->SaveErrno(), error, FOutput->SaveFolder());
}

}  // namespace orv
