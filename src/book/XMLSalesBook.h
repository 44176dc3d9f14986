#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

#include "book/BookOutput.h"
#include "book/FieldChecks.h"
#include "common/CheckLog.h"
#include "format/ConversionSettings.h"
#include "common/RegionalSettings.h"
#include "common/TextList.h"
#include "common/UserPrompts.h"
#include "format/BookFormat.h"

namespace orv {

// A text that had to be an integer was not (ends the conversion run).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& aMessage)
        : std::runtime_error(aMessage.toStdString()), FMessage(aMessage) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// The document could not be written; an existing file of that name is left untouched. A failed
// write of the file keeps the system's error number (0 when unknown), its own text of it and
// the folder it was writing in.
class EXMLWriteError : public std::runtime_error {
public:
    explicit EXMLWriteError(const QString& aMessage, int aErrno = 0, QString aReason = {},
                            QString aFolder = {})
        : std::runtime_error(aMessage.toStdString()),
          FMessage(aMessage),
          FErrno(aErrno),
          FReason(std::move(aReason)),
          FFolder(std::move(aFolder)) {}
    const QString& Message() const { return FMessage; }
    int Errno() const { return FErrno; }
    const QString& Reason() const { return FReason; }
    const QString& Folder() const { return FFolder; }

private:
    QString FMessage;
    int FErrno;
    QString FReason;
    QString FFolder;
};

// What the writer works with; all owned by the caller and alive as long as the writer.
struct BookContext {
    const ConversionSettings& Settings;  // Kind and CurrencyCodeWithName are read
    CheckLog& Log;
    UserPrompts& Prompts;              // the warning box of the totals
    const RegionalSettings& Regional;  // number parsing of the totals
    QString Divider;                   // the result of divider() for this run
    BookProblems* Problems = nullptr;  // given: a record of every problem the writer logs
    // Given: the format written, in place of the one of the settings' kind and version.
    const TBookFormat* Format = nullptr;
};

// The file identifier of an output path: the file name, trimmed, without its last extension.
QString FileIdOf(const QString& aPath);

// The program's version text as the build defines it ("1.5.0.38").
QString ProgramVersion();

// Integer conversion used for correction numbers: optional sign and decimal digits, leading
// and trailing spaces allowed; anything else raises EConvertError naming the text.
int StrToInt(const QString& aText);

// The purchase-book XML document of one conversion run. Finished book lines are serialized at
// once; the document is assembled in windows-1251 by Save.
class TXMLSalesBook {
public:
    // aDataType: the number of the book kind (BookKind: 0 the purchase book, section 8; 1 its
    // additional sheet, section 8.1); any other number throws std::out_of_range.
    TXMLSalesBook(const QString& aFileName, int aCorrNum, bool aLastActual, int aDataType,
                  const BookContext& aContext);
    ~TXMLSalesBook();
    TXMLSalesBook(const TXMLSalesBook&) = delete;
    TXMLSalesBook& operator=(const TXMLSalesBook&) = delete;

    // One book line; true when it was written to its end. Every check of the line runs even
    // after one has failed, so all its problems are logged; a line that failed (unless output
    // is forced) receives nothing more.
    bool WriteInvoice(const QString& aNo, const QString& aAccNoProd, const QString& aAccDateProd,
                      const QString& aAccNoCorrProd, const QString& aAccDateCorrProd,
                      const QString& aAccNoInvProd, const QString& aAccDateInvProd,
                      const QString& aAccNoCorrInvProd, const QString& aAccDateCorrInvProd,
                      const QString& aCurrCodeOKV, const QString& aSum, const QString& aNDS,
                      const QString& aOperCode, const QString& aDateStart, const QString& aPayDocs,
                      int aDataType, const QString& aShipmentInvoice = QString());
    // aShipmentInvoice: the text of column 7а (empty when the book has none).
    // The seller ("СвПрод") and the intermediary ("СвПос") of the current line.
    bool WriteSeller(const QString& aJurInn, const QString& aJurKpp, const QString& aFizInn);
    bool WriteAgent(const QString& aJurInn, const QString& aJurKpp, const QString& aFizInn);
    // The traceability details ("СвРегНом") of the current line.
    bool WriteSvedReg(const QString& aRegNom, const QString& aOKEI, const QString& aKolTov,
                      const QString& aStoimTov);

    // Whether the last WriteInvoice started a line element (written or rejected): only then
    // do the line's parties, traceability details and EndLine belong to that book line.
    bool LineStarted() const { return FLineStarted; }

    // The rules of the current line that need all of it (a seller for the operation codes that
    // require one); called after its parties. False when one fails (true in forced output).
    bool EndLine();

    // The total tax text: the tax column (aNDSValues, one text per book line) summed, plus the
    // typed total of the purchase book for the additional sheet; rounded to kopecks. A tax
    // text that is no number is left out; it is said in the log (once, naming the line and the
    // column) only where aLineNos (column 1) is given and that line's own check did not say it.
    QString CalcTotalTax(const TextList& aNDSValues, const QString& aAdditionalSheetTotalTax,
                         const TextList* aLineNos = nullptr);
    // The total attributes of the book element.
    void WriteSummary(const QString& aTotalNDS, const QString& aTotalNDSBook, int aDataType);

    // Writes the document to FileName through a temporary file in the same folder, replacing
    // an existing file only when everything was written. Raises EXMLWriteError on failure.
    // With a guard: false, and no file, when the guard refuses the document.
    bool Save(TSaveGuard* aGuard = nullptr);

    // Whether book lines go into the document at all (not for last-actual data with a
    // correction).
    bool WritesLines() const { return !Inactive(); }
    // The document as written so far: lines written elsewhere are taken into it, and a long
    // one is handed to its check in parts.
    TXMLBookOutput& Output() { return *FOutput; }

    // What the document was made with (see the constructor).
    const QString& FileName() const { return FFileName; }
    int CorrNum() const { return FCorrNo; }
    bool LastActual() const { return FLastActual; }
    int DataType() const { return FDataType; }
    int ErrCount() const { return FChecks.ErrCount(); }
    bool FormWithErrors() const { return FChecks.FormWithErrors(); }
    void SetFormWithErrors(bool aForced) { FChecks.SetFormWithErrors(aForced); }
    const QString& CurNo() const { return FChecks.CurNo(); }
    TFieldChecks& Checks() { return FChecks; }
    // The format the document is written in.
    const TBookFormat& Format() const { return FFormat; }

private:
    bool Inactive() const;  // last-actual data with a correction: nothing is written
    // The steps of WriteInvoice, one book column (or a pair) each.
    void WriteLineNumber(const QString& aNo);
    void WriteSellerInvoice(const QString& aAccNoProd, const QString& aAccDateProd);
    void WriteInvoiceCorrection(const QString& aAccNoCorrProd, const QString& aAccDateCorrProd);
    void WriteCorrectiveInvoice(const QString& aAccNoInvProd, const QString& aAccDateInvProd,
                                const QString& aAccNoCorrInvProd,
                                const QString& aAccDateCorrInvProd);
    void WriteCorrectiveCorrection(const QString& aAccNoCorrInvProd,
                                   const QString& aAccDateCorrInvProd);
    void WriteCurrency(const QString& aCurrCodeOKV);
    void WriteAmounts(const QString& aSum, const QString& aNDS);
    void WriteOperationCodes(const QString& aOperCode);
    void WritePayDocs(const QString& aPayDocs);
    void WriteAcceptanceDates(const QString& aDateStart);
    // Column 7а: number and date of the invoice issued on shipment against an advance, split at
    // the divider; an error while the format has no place for it.
    void WriteShipmentInvoice(const QString& aCell);
    // A step of the current line failed: the line is not written (unless output is forced, or
    // even then with aEvenForced); its remaining checks still run, but nothing more of it goes
    // into the document.
    void Reject(bool aEvenForced = false);

    // The format of a book kind (aDataType: the kind's number) in this writer's version.
    const TBookFormat& FormatOf(int aDataType) const;
    bool WriteParty(FieldId aParty, int aColumn, const QString& aJurInn, const QString& aJurKpp,
                    const QString& aFizInn);
    bool WritePayDoc(const QString& aNumber, const QString& aDate);
    // A free text with its control characters replaced by spaces, with a warning naming aField.
    QString CleanText(const QString& aText, const char* aField);
    // Writing into the current line; nothing is written once the line is rejected.
    void SetLineAttr(const TXmlName& aName, const QString& aText);
    void SetLineAmount(const TXmlName& aName, const QString& aText);
    void AppendLineText(const TXmlName& aName, const QString& aText);
    // A child of the line (a payment document, a party, the traceability details), an element
    // inside it (a party's organisation or person), and an attribute of the one opened last.
    void OpenLineChild(const TXmlName& aName);
    void OpenNested(const TXmlName& aName);
    void SetChildAttr(const TXmlName& aName, const QString& aText);
    void SetBookAttr(int aDataType, const char* aName, const QString& aText);
    // The format and the message suffix of a field of this writer's format, as its checks take
    // them, and its name in the document (made once: every line writes every field).
    const QString& FormatText(const TField& aField) const {
        return FFieldTexts[size_t(aField.Id)].Format;
    }
    const QString& SuffixText(const TField& aField) const {
        return FFieldTexts[size_t(aField.Id)].Suffix;
    }
    // Its name in the document.
    const TXmlName& XmlName(const TField& aField) const {
        return FFieldTexts[size_t(aField.Id)].Xml;
    }

    BookContext FContext;
    const TBookFormat& FFormat;
    TFieldChecks FChecks;
    struct TFieldTexts {
        QString Format;
        QString Suffix;
        TXmlName Xml;
    };
    std::vector<TFieldTexts> FFieldTexts;  // of FFormat's fields, in their order
    // The message suffixes of a party's INN and KPP, naming the party and its column
    // (" / ИНН продавца (графа 10)"): [seller, agent][organisation INN, KPP, person's INN].
    QString FPartySuffixes[2][3];
    // The line's tax attribute: named by the settings' book kind unless the format is given.
    TXmlName FTaxXml;
    bool FLastActual = false;
    int FCorrNo = 0;
    int FDataType = 0;
    QString FFileName;
    bool FLineStarted = false;      // the last WriteInvoice made a line element
    bool FLineRejected = false;     // the current line failed a step: nothing more is written
    bool FLineNeedsSeller = false;  // the current line has an operation code that needs one
    bool FLineHasSeller = false;
    std::unique_ptr<TXMLBookOutput> FOutput;  // the document (skeleton, current line, storage)
};

}  // namespace orv
