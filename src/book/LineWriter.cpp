// The book line writer: one line element per book row with its parties, payment documents,
// acceptance dates and traceability details.
#include <QVarLengthArray>

#include "book/BookOutput.h"
#include "book/XMLSalesBook.h"
#include "common/Digits.h"
#include "common/Trim.h"

namespace orv {

namespace {

using I = FieldId;

}  // namespace

// A field the format gives no XML name is skipped here without a message, and nothing is added
// once the line is rejected, although the checks before the call still run and report.
void TXMLSalesBook::SetLineAttr(const TXmlName& aName, const QString& aText) {
    if (FLineRejected || aName.IsNone()) return;
    FOutput->LineAttr(aName, aText);
}

// Unlike SetLineAttr, the name is not tested for being none, so callers pass amount fields only.
void TXMLSalesBook::SetLineAmount(const TXmlName& aName, const QString& aText) {
    if (FLineRejected) return;
    // Normalised on the stack (all real amounts are short).
    QVarLengthArray<char16_t, 64> normalized(aText.size());
    // The buffer has aText.size() characters, which is the most NormalizeAmountInto writes; n is
    // the normalised length, e.g. "1 234,56" gives "1234.56" and n = 7.
    const qsizetype n = NormalizeAmountInto(aText, normalized.data());
    // The view points into the stack buffer, so it is valid only for the duration of this call.
    FOutput->LineAttr(aName, QStringView(normalized.data(), n));
}

void TXMLSalesBook::AppendLineText(const TXmlName& aName, const QString& aText) {
    if (!FLineRejected) FOutput->LineText(aName, aText);
}

void TXMLSalesBook::OpenLineChild(const TXmlName& aName) {
    if (!FLineRejected) FOutput->Child(aName);
}

void TXMLSalesBook::OpenNested(const TXmlName& aName) {
    if (!FLineRejected) FOutput->Nested(aName);
}

void TXMLSalesBook::SetChildAttr(const TXmlName& aName, const QString& aText) {
    if (!FLineRejected) FOutput->ChildAttr(aName, aText);
}

// In forced output a plain rejection leaves the line open so the rest of it is still written; only
// a caller passing true, as the line-number check does, ends it there too.
void TXMLSalesBook::Reject(bool aEvenForced) {
    if (aEvenForced || !FChecks.FormWithErrors()) FLineRejected = true;
}

bool TXMLSalesBook::WriteInvoice(const QString& aNo, const QString& aAccNoProd,
                                 const QString& aAccDateProd, const QString& aAccNoCorrProd,
                                 const QString& aAccDateCorrProd, const QString& aAccNoInvProd,
                                 const QString& aAccDateInvProd, const QString& aAccNoCorrInvProd,
                                 const QString& aAccDateCorrInvProd, const QString& aCurrCodeOKV,
                                 const QString& aSum, const QString& aNDS, const QString& aOperCode,
                                 const QString& aDateStart, const QString& aPayDocs, int aDataType,
                                 const QString& aShipmentInvoice) {
    // Cleared first so that EndLine answers true at once for a call that returns before a line
    // element is opened.
    FLineStarted = false;
    if (Inactive()) return false;
    // Problems found next are recorded against column 1 with the raw number text.
    FChecks.SetField({1}, aNo);
    // Without a number no line element is opened, so the later parts of this row (parties,
    // traceability) find no line and write nothing.
    if (Trimmed(aNo).isEmpty()) {
        FChecks.Report(QStringLiteral("Не указан номер строки книги покупок"));
        return false;
    }
    // From here on every message prefix carries "№" and this number.
    FChecks.SetCurNo(aNo);
    const TBookFormat& format = FormatOf(aDataType);
    FOutput->NewLine(format.BookElement, format.LineElement);
    FLineStarted = true;
    // Per-line state from the previous row is reset; EndLine reads the two seller flags to decide
    // whether column 10 was required but never written.
    FLineRejected = false;
    FLineNeedsSeller = false;
    FLineHasSeller = false;

    // Every step runs, also after one has rejected the line, so that one run lists every
    // problem of the line; a rejected line receives nothing more.
    WriteLineNumber(aNo);
    WriteSellerInvoice(aAccNoProd, aAccDateProd);
    WriteInvoiceCorrection(aAccNoCorrProd, aAccDateCorrProd);
    WriteCorrectiveInvoice(aAccNoInvProd, aAccDateInvProd, aAccNoCorrInvProd, aAccDateCorrInvProd);
    WriteCorrectiveCorrection(aAccNoCorrInvProd, aAccDateCorrInvProd);
    WriteCurrency(aCurrCodeOKV);
    WriteAmounts(aSum, aNDS);
    WriteOperationCodes(aOperCode);
    WritePayDocs(aPayDocs);
    WriteShipmentInvoice(aShipmentInvoice);
    WriteAcceptanceDates(aDateStart);
    // The answer is false only when some step set FLineRejected, which in forced output happens
    // only through an explicit Reject(true).
    return !FLineRejected;
}

// Column 1: the line number, a positive integer; a number that cannot be written ends the line
// also in forced output.
void TXMLSalesBook::WriteLineNumber(const QString& aNo) {
    // The checks are joined with &&, so CheckValue runs only after CheckNumber passed and a bad
    // number yields one message; in forced output both answer true and the number is written.
    TFieldChecks& c = FChecks;
    const TField& no = FFormat.Field(I::fiLineNumber);
    if (c.CheckNumber(aNo, FormatText(no), SuffixText(no)) &&
        c.CheckValue(aNo, ValueKind::vkPositiveInteger, SuffixText(no)))
        SetLineAmount(XmlName(no), aNo);
    else
        Reject(true);
}

// Column 3: the seller's invoice number (required) and date.
void TXMLSalesBook::WriteSellerInvoice(const QString& aAccNoProd, const QString& aAccDateProd) {
    TFieldChecks& c = FChecks;
    const TField& no = FFormat.Field(I::fiSellerInvoiceNo);
    const TField& date = FFormat.Field(I::fiSellerInvoiceDate);
    // The problem record names the number's column and holds the uncleaned cell text.
    c.SetField({no.Column}, aAccNoProd);
    // Control characters become spaces, with a warning, before the length check sees the value.
    const QString accNoProd = CleanText(aAccNoProd, "Номер счета-фактуры продавца");
    // The number is required: an empty text goes through the length check like any other.
    if (c.CheckLength(accNoProd, FormatText(no), SuffixText(no))) {
        SetLineAttr(XmlName(no), accNoProd);
    } else {
        // The length check already counted its error; Explain only adds the field's name and is
        // not counted again.
        c.Explain(c.Prefix() + QStringLiteral(": Поле \"Номер счета-фактуры продавца\"!"));
        Reject();
    }
    c.SetField({date.Column}, aAccDateProd);
    // The date is optional: a blank or spaces-only cell is not checked, while a filled one is
    // written as given, untrimmed.
    if (!Trimmed(aAccDateProd).isEmpty() && c.CheckDate(aAccDateProd, true, SuffixText(date)))
        SetLineAttr(XmlName(date), aAccDateProd);
}

// Column 4: number and date of the invoice's correction come together.
void TXMLSalesBook::WriteInvoiceCorrection(const QString& aAccNoCorrProd,
                                           const QString& aAccDateCorrProd) {
    TFieldChecks& c = FChecks;
    // The record shows whichever of the two cells has content, the number when both do.
    c.SetField({4}, aAccNoCorrProd.isEmpty() ? aAccDateCorrProd : aAccNoCorrProd);
    // The test is isEmpty, not trimmed, so a cell holding only a space counts as filled.
    if (aAccNoCorrProd.isEmpty() != aAccDateCorrProd.isEmpty()) {
        c.Report(c.Prefix() +
                 QStringLiteral(": Поля \"Номер исправления счета-фактуры продавца\" и "
                                "\"Дата исправления счета-фактуры продавца\" должны быть оба "
                                "заполнены или оба не заполнены!"));
        Reject();
    }
    const TField& no = FFormat.Field(I::fiInvoiceCorrectionNo);
    const TField& date = FFormat.Field(I::fiInvoiceCorrectionDate);
    const QString& suffix = SuffixText(no);
    // The number is written through SetLineAmount, so it is normalised like an amount; an empty
    // number is neither checked nor reported here.
    if (!aAccNoCorrProd.isEmpty() && c.CheckNumber(aAccNoCorrProd, FormatText(no), suffix) &&
        c.CheckValue(aAccNoCorrProd, ValueKind::vkPositiveInteger, suffix))
        SetLineAmount(XmlName(no), aAccNoCorrProd);
    if (!aAccDateCorrProd.isEmpty() && c.CheckDate(aAccDateCorrProd, true, SuffixText(date)))
        SetLineAttr(XmlName(date), aAccDateCorrProd);
}

// Column 5: the corrective invoice; its number and date are needed once any of its fields
// (or of its correction, column 6) is filled.
void TXMLSalesBook::WriteCorrectiveInvoice(const QString& aAccNoInvProd,
                                           const QString& aAccDateInvProd,
                                           const QString& aAccNoCorrInvProd,
                                           const QString& aAccDateCorrInvProd) {
    TFieldChecks& c = FChecks;
    // Any filled part of the correction in column 6 makes column 5's number and date required.
    const bool correctionGiven = !aAccNoCorrInvProd.isEmpty() || !aAccDateCorrInvProd.isEmpty();
    c.SetField({5}, aAccNoInvProd);
    // For example a date without a number, or a column 6 value without a column 5 number, gives
    // this report.
    if (aAccNoInvProd.isEmpty() && (!aAccDateInvProd.isEmpty() || correctionGiven)) {
        c.Report(c.Prefix() +
                 QStringLiteral(": Поле \"Номер корректировочного счета-фактуры продавца\" "
                                "должно быть заполнено!"));
        Reject();
    }
    const TField& no = FFormat.Field(I::fiCorrectiveInvoiceNo);
    const TField& date = FFormat.Field(I::fiCorrectiveInvoiceDate);
    const QString accNoInvProd =
        CleanText(aAccNoInvProd, "Номер корректировочного счета-фактуры продавца");
    // An empty number was already reported above, so only a filled one gets the length check.
    if (!accNoInvProd.isEmpty() && c.CheckLength(accNoInvProd, FormatText(no), SuffixText(no)))
        SetLineAttr(XmlName(no), accNoInvProd);
    // The record moves to the date cell before the date's own problems are found.
    c.SetField({5}, aAccDateInvProd);
    if (aAccDateInvProd.isEmpty() && (!aAccNoInvProd.isEmpty() || correctionGiven)) {
        c.Report(c.Prefix() +
                 QStringLiteral(": Поле \"Дата корректировочного счета-фактуры продавца\" "
                                "должно быть заполнено!"));
        Reject();
    }
    if (!aAccDateInvProd.isEmpty() && c.CheckDate(aAccDateInvProd, true, SuffixText(date)))
        SetLineAttr(XmlName(date), aAccDateInvProd);
}

// Column 6: the correction of the corrective invoice, number and date together, the number an
// integer of at least 1. A number that is no integer is a problem of its line, as in column 4:
// one cell's fault never ends the run.
void TXMLSalesBook::WriteCorrectiveCorrection(const QString& aAccNoCorrInvProd,
                                              const QString& aAccDateCorrInvProd) {
    TFieldChecks& c = FChecks;
    // The record shows the number when given, else the date, for the pairing problem only.
    c.SetField({6}, aAccNoCorrInvProd.isEmpty() ? aAccDateCorrInvProd : aAccNoCorrInvProd);
    if (aAccNoCorrInvProd.isEmpty() != aAccDateCorrInvProd.isEmpty()) {
        c.Report(c.Prefix() +
                 QStringLiteral(": Поля \"Номер исправления корректировочного счета-фактуры "
                                "продавца\" и \"Дата исправления корректировочного "
                                "счета-фактуры продавца\" должны быть оба заполнены или оба "
                                "не заполнены!"));
        Reject();
    }
    c.SetField({6}, aAccNoCorrInvProd);
    // Only a filled cell is parsed; the trimmed text is read so surrounding spaces do not prevent
    // a result.
    const std::optional<int> number =
        aAccNoCorrInvProd.isEmpty() ? std::nullopt : IntegerOf(Trimmed(aAccNoCorrInvProd));
    // For example "0" parses to 0 and is reported here, since the field's integer must be at least
    // 1.
    if (number && *number < 1) {
        c.Report(c.Prefix() +
                 QStringLiteral(": Значение поля \"Номер исправления корректировочного "
                                "счета-фактуры продавца\" должно быть больше или равно 1!"));
        Reject();
    }
    const TField& no = FFormat.Field(I::fiCorrectiveCorrectionNo);
    const TField& date = FFormat.Field(I::fiCorrectiveCorrectionDate);
    const QString& suffix = SuffixText(no);
    // When the text already parsed as an integer, CheckValue is skipped so a value such as "0"
    // gets only the message above; a text that did not parse goes to CheckValue for its own
    // message.
    if (!aAccNoCorrInvProd.isEmpty() && c.CheckNumber(aAccNoCorrInvProd, FormatText(no), suffix) &&
        (number || c.CheckValue(aAccNoCorrInvProd, ValueKind::vkPositiveInteger, suffix)))
        SetLineAmount(XmlName(no), aAccNoCorrInvProd);
    // The date's record uses its field's column from the format.
    c.SetField({date.Column}, aAccDateCorrInvProd);
    if (!aAccDateCorrInvProd.isEmpty() && c.CheckDate(aAccDateCorrInvProd, true, SuffixText(date)))
        SetLineAttr(XmlName(date), aAccDateCorrInvProd);
}

// Column 13: the currency code; the cell may carry the currency's name besides the code.
void TXMLSalesBook::WriteCurrency(const QString& aCurrCodeOKV) {
    TFieldChecks& c = FChecks;
    c.SetField({13}, aCurrCodeOKV);
    QString currency = aCurrCodeOKV;
    // With the setting on, a cell such as "643 Российский рубль" has more than three characters
    // but three digits, so "643" is used; a three-character cell is kept as it is.
    if (aCurrCodeOKV.size() > 3 && DigitsOnly(aCurrCodeOKV).size() == 3 &&
        FContext.Settings.CurrencyCodeWithName)
        currency = DigitsOnly(aCurrCodeOKV);
    const TField& field = FFormat.Field(I::fiCurrency);
    const QString& suffix = SuffixText(field);
    // The currency is optional: an empty cell is neither checked nor reported.
    if (!currency.isEmpty() && c.CheckLength(currency, FormatText(field), suffix) &&
        c.CheckValue(currency, ValueKind::vkDigits, suffix))
        SetLineAttr(XmlName(field), currency);
}

// Columns 14 and 15: the cost of the purchase and its tax, both required.
void TXMLSalesBook::WriteAmounts(const QString& aSum, const QString& aNDS) {
    TFieldChecks& c = FChecks;
    const TField& cost = FFormat.Field(I::fiCost);
    const TField& tax = FFormat.Field(I::fiTax);
    c.SetField({cost.Column}, aSum);
    const QString& sumSuffix = SuffixText(cost);
    // An empty cost skips the checks and goes to the else branch, where it is reported as missing.
    if (!aSum.isEmpty() && c.CheckNumber(aSum, FormatText(cost), sumSuffix) &&
        c.CheckValue(aSum, ValueKind::vkDecimal, sumSuffix)) {
        SetLineAmount(XmlName(cost), aSum);
    } else {
        // A cost that failed its check was counted there: the line only explains it.
        const QString message =
            c.Prefix() + QStringLiteral(": Не указана (или неверно указана) стоимость покупки!");
        // An empty cost was counted by no check, so Report counts it; a cost that failed a check
        // was counted there, so Explain only describes it.
        aSum.isEmpty() ? c.Report(message) : c.Explain(message);
        Reject();
    }

    c.SetField({tax.Column}, aNDS);
    // The tax attribute is named by the settings' book kind.
    const QString& ndsSuffix = SuffixText(tax);
    // The tax follows the same rule as the cost: required, a decimal, and Report versus Explain
    // chosen by whether a check ran.
    if (!aNDS.isEmpty() && c.CheckNumber(aNDS, FormatText(tax), ndsSuffix) &&
        c.CheckValue(aNDS, ValueKind::vkDecimal, ndsSuffix)) {
        SetLineAmount(FTaxXml, aNDS);
    } else {
        const QString message =
            c.Prefix() + QStringLiteral(": Не указана (или неверно указана) сумма НДС!");
        aNDS.isEmpty() ? c.Report(message) : c.Explain(message);
        Reject();
    }
}

// Column 2: the operation codes, at least one; a wrong code is not written but does not end
// the line.
void TXMLSalesBook::WriteOperationCodes(const QString& aOperCode) {
    TFieldChecks& c = FChecks;
    c.SetField({2}, aOperCode);
    // The message is made only for a line that has the problem: this runs for every line.
    auto missing = [&c] {
        return c.Prefix() + QStringLiteral(": Код вида операции должен быть заполнен!");
    };
    // An empty cell is reported here; the loop below then finds no item and adds nothing.
    if (aOperCode.isEmpty()) {
        c.Report(missing());
        Reject();
    }
    bool anyCode = false;
    // Empty items are kept by the split: "01;;02" gives "01", "" and "02", and the empty one is
    // skipped.
    for (const QString& item : SplitDelimitedList(aOperCode)) {
        const QString trimmed = Trimmed(item);
        if (trimmed.isEmpty()) continue;
        anyCode = true;
        // For example "1" becomes "01", which is then checked as the field's digits.
        const QString code = PadOperationCode(trimmed);
        const TField& field = FFormat.Field(I::fiOperationCode);
        if (c.CheckLength(code, FormatText(field), QString()) &&
            c.CheckValue(code, ValueKind::vkDigits, SuffixText(field))) {
            AppendLineText(XmlName(field), code);
            // Only a code that passed its checks, or any code in forced output, can set the flag
            // that EndLine tests for a missing seller.
            if (FFormat.NeedsSeller(code)) FLineNeedsSeller = true;
        }
    }
    // A cell of separators only names no code: the line must have one.
    if (!anyCode && !aOperCode.isEmpty()) {
        c.Report(missing());
        Reject();
    }
}

// Column 7: the payment documents, "number divider date" each.
void TXMLSalesBook::WritePayDocs(const QString& aPayDocs) {
    // A blank or spaces-only cell writes no payment document and gives no message.
    if (Trimmed(aPayDocs).isEmpty()) return;
    const QString& d = FContext.Divider;
    for (const QString& item : SplitPaymentItems(aPayDocs, d)) {
        if (Trimmed(item).isEmpty()) continue;
        // Each item is split at the first divider; with aKeepWhole false an item lacking the
        // divider gives an empty number and an empty date, which WritePayDoc's checks then meet.
        const TTextParts parts = PartsAround(item, d, false);
        // A short year is completed before the check, so "01.02.21" after the divider becomes
        // "01.02.2021".
        WritePayDoc(Trimmed(parts.Before), Trimmed(ExpandYear(parts.After)));
        // Past kErrorLimit errors a normal run stops reading further documents of this cell;
        // forced output goes on through all of them.
        if (FChecks.ErrCount() > kErrorLimit && !FChecks.FormWithErrors()) break;
    }
}

// Column 8: the acceptance dates; a wrong date is not written but does not end the line.
void TXMLSalesBook::WriteAcceptanceDates(const QString& aDateStart) {
    TFieldChecks& c = FChecks;
    const TField& field = FFormat.Field(I::fiAcceptanceDate);
    // Acceptance dates are optional: an empty cell or empty items give no message.
    for (const QString& item : SplitDelimitedList(aDateStart)) {
        if (Trimmed(item).isEmpty()) continue;
        c.SetField({field.Column}, item);
        // The check sees the untrimmed expanded item, while the written value is trimmed first and
        // then expanded, e.g. " 01.02.21" gives "01.02.2021".
        if (c.CheckDate(ExpandYear(item), true, SuffixText(field))) {
            const QString date = ExpandYear(Trimmed(item));
            AppendLineText(XmlName(field), date);
        }
    }
}

void TXMLSalesBook::WriteShipmentInvoice(const QString& aCell) {
    // A blank or spaces-only cell writes nothing and needs no place in the format.
    if (Trimmed(aCell).isEmpty()) return;
    TFieldChecks& c = FChecks;
    const TField& no = FFormat.Field(I::fiShipmentInvoiceNo);
    const TField& date = FFormat.Field(I::fiShipmentInvoiceDate);
    // Both the number and the date must have an XML name in this format before anything of the
    // cell is written.
    if (no.Xml == nullptr || date.Xml == nullptr) {
        // Nothing of the book is dropped silently: a value the format has no place for is an
        // error of its line (the line is written without it in forced output).
        c.SetField({no.Column}, aCell);
        // The message quotes the cell and the format's version text so the reader sees which value
        // is lost.
        c.Report(c.Prefix() + QStringLiteral(": Графа 7а (\"") + aCell +
                 QStringLiteral("\") не предусмотрена форматом ") +
                 QString::fromLatin1(FFormat.VersionText) +
                 QStringLiteral(": ее значение не может быть записано в файл!"));
        Reject();
        // The cell is not split or checked further once the format cannot hold it.
        return;
    }
    const QString& d = FContext.Divider;
    // The cell holds both number and date around the divider; a missing divider leaves both parts
    // empty.
    const TTextParts parts = PartsAround(aCell, d, false);
    const QString number = CleanText(parts.Before, no.Name);
    const QString day = ExpandYear(parts.After);
    c.SetField({no.Column}, number);
    // A number that fails its length check rejects the line, which in forced output still keeps it
    // open.
    if (c.CheckLength(number, FormatText(no), SuffixText(no)))
        SetLineAttr(XmlName(no), number);
    else
        Reject();
    c.SetField({date.Column}, day);
    // The date part has its short year completed before it is checked and written.
    if (c.CheckDate(day, true, SuffixText(date)))
        SetLineAttr(XmlName(date), day);
    else
        Reject();
}

bool TXMLSalesBook::WritePayDoc(const QString& aNumber, const QString& aDate) {
    // Without an open line element there is nowhere to attach the document, so nothing is checked
    // or counted.
    if (!FOutput->HasLine()) return false;
    TFieldChecks& c = FChecks;
    const TField& no = FFormat.Field(I::fiPaymentDocNo);
    const TField& date = FFormat.Field(I::fiPaymentDocDate);
    // The document element is opened before its values are checked.
    OpenLineChild(XmlName(FFormat.Field(I::fiPaymentDoc)));
    c.SetField({no.Column}, aNumber);
    const QString number = CleanText(aNumber, "Номер документа, подтверждающего уплату налога");
    // The failed length check wrote its message; Extend appends the field's requirement to that
    // same log line and counts one more error.
    if (!c.CheckLength(number, FormatText(no), SuffixText(no))) {
        c.Extend(
            QStringLiteral(". Поле \"Номер документа, подтверждающего уплату налога\" должно быть "
                           "заполнено!"),
            1);
        // The date is not checked once the number has failed.
        return false;
    }
    SetChildAttr(XmlName(no), number);
    c.SetField({date.Column}, aDate);
    if (!c.CheckDate(aDate, true, SuffixText(date))) {
        // The date's message ends with its own full stop.
        c.Extend(QStringLiteral(
            " Поле \"Дата документа, подтверждающего уплату налога\" заполнено не корректно!"));
        return false;
    }
    SetChildAttr(XmlName(date), aDate);
    return true;
}

// aField is the field's name as it appears in the warning, given as UTF-8.
QString TXMLSalesBook::CleanText(const QString& aText, const char* aField) {
    // A text with nothing to replace is returned unchanged and gives no warning.
    if (!HasControlCharacters(aText)) return aText;
    const QString clean = ReplaceControlCharacters(aText);
    // The replacement is a warning, not an error: for example "A<TAB>B" becomes "A B" and the line
    // still counts as correct.
    FChecks.Warn(FChecks.Prefix() + QStringLiteral(": Поле \"") + QString::fromUtf8(aField) +
                 QStringLiteral("\": управляющие символы заменены пробелами, значение \"") + clean +
                 QStringLiteral("\" (предупреждение)"));
    return clean;
}

bool TXMLSalesBook::EndLine() {
    // Nothing is reported when no line was started, no operation code needed a seller, WriteSeller
    // already opened the seller element, or no line element is open.
    if (!FLineStarted || !FLineNeedsSeller || FLineHasSeller || !FOutput->HasLine()) return true;
    // Cleared so that a second call for the same line does not repeat the report.
    FLineNeedsSeller = false;
    // The problem lies at column 10 (the seller) and column 2 (the code that requires it), with no
    // cell text.
    FChecks.SetField({10, 2}, QString());
    FChecks.Report(FChecks.Prefix() +
                   QStringLiteral(": Для указанного кода вида операции должны быть заполнены "
                                  "ИНН/КПП продавца (графа 10)!"));
    Reject();
    // In forced output the line is kept and true is answered; otherwise false reports it as
    // rejected.
    return FChecks.FormWithErrors();
}

bool TXMLSalesBook::WriteSeller(const QString& aJurInn, const QString& aJurKpp,
                                const QString& aFizInn) {
    // The seller and the agent differ only in their party field and its column; both write through
    // WriteParty.
    return WriteParty(I::fiSeller, FFormat.Field(I::fiSeller).Column, aJurInn, aJurKpp, aFizInn);
}

bool TXMLSalesBook::WriteAgent(const QString& aJurInn, const QString& aJurKpp,
                               const QString& aFizInn) {
    return WriteParty(I::fiAgent, FFormat.Field(I::fiAgent).Column, aJurInn, aJurKpp, aFizInn);
}

// A party's values are all checked; after a failure (unless forced) nothing more of the line
// is written.
bool TXMLSalesBook::WriteParty(FieldId aParty, int aColumn, const QString& aJurInn,
                               const QString& aJurKpp, const QString& aFizInn) {
    // A party needs an open line element; without one nothing is checked and false is answered.
    if (!FOutput->HasLine()) return false;
    TFieldChecks& c = FChecks;
    bool ok = true;
    // A failed value's message ends with the field's suffix (its check writes it, so forced
    // output, where a failed check still answers true, keeps it too).
    auto failed = [&] {
        Reject();
        ok = c.FormWithErrors();
    };
    const TField& orgInn = FFormat.Field(I::fiOrganisationInn);
    const TField& orgKpp = FFormat.Field(I::fiOrganisationKpp);
    const TField& personInn = FFormat.Field(I::fiPersonInn);
    // Row 0 of the suffixes belongs to the seller, row 1 to every other party; within a row the
    // three entries are for organisation INN, KPP and person INN.
    const QString(&suffix)[3] = FPartySuffixes[aParty == I::fiSeller ? 0 : 1];
    OpenLineChild(XmlName(FFormat.Field(aParty)));
    // The flag is set when the element is opened, before the values are checked, so EndLine does
    // not also report a missing seller for a seller with bad values.
    if (aParty == I::fiSeller) FLineHasSeller = true;
    // Either an INN or a KPP opens the organisation, and then both are checked, so one given
    // without the other meets its field's length check empty.
    if (!aJurInn.isEmpty() || !aJurKpp.isEmpty()) {
        OpenNested(XmlName(FFormat.Field(I::fiOrganisation)));
        c.SetField({aColumn}, aJurInn);
        if (c.CheckLength(aJurInn, FormatText(orgInn), suffix[0]) &&
            c.CheckValue(aJurInn, ValueKind::vkInn, suffix[0]))
            SetChildAttr(XmlName(orgInn), aJurInn);
        else
            failed();
        c.SetField({aColumn}, aJurKpp);
        if (c.CheckLength(aJurKpp, FormatText(orgKpp), suffix[1]) &&
            c.CheckValue(aJurKpp, ValueKind::vkKpp, suffix[1]))
            SetChildAttr(XmlName(orgKpp), aJurKpp);
        else
            failed();
    }
    // A person's INN opens its own nested element, beside an organisation when both are filled.
    if (!aFizInn.isEmpty()) {
        OpenNested(XmlName(FFormat.Field(I::fiPerson)));
        c.SetField({aColumn}, aFizInn);
        if (c.CheckLength(aFizInn, FormatText(personInn), suffix[2]) &&
            c.CheckValue(aFizInn, ValueKind::vkInn, suffix[2]))
            SetChildAttr(XmlName(personInn), aFizInn);
        else
            failed();
    }
    return ok;
}

bool TXMLSalesBook::WriteSvedReg(const QString& aRegNom, const QString& aOKEI,
                                 const QString& aKolTov, const QString& aStoimTov) {
    // Traceability details need an open line element, as a party does.
    if (!FOutput->HasLine()) return false;
    TFieldChecks& c = FChecks;
    bool ok = true;
    const TField& regField = FFormat.Field(I::fiRegNumber);
    const TField& unit = FFormat.Field(I::fiUnitCode);
    const TField& quantity = FFormat.Field(I::fiQuantity);
    const TField& cost = FFormat.Field(I::fiTraceCost);
    OpenLineChild(XmlName(FFormat.Field(I::fiTraceability)));
    c.SetField({regField.Column}, aRegNom);
    const QString regNom =
        CleanText(aRegNom, "Регистрационный номер партии товара, подлежащего прослеживаемости");
    // The registration number is required; the failed length check counted the error and Explain
    // adds the field's name.
    if (c.CheckLength(regNom, FormatText(regField), SuffixText(regField))) {
        SetChildAttr(XmlName(regField), regNom);
    } else {
        // The failed length check counted the error; this line names the field.
        c.Explain(c.Prefix() + QStringLiteral(": Неверно указан регистрационный номер на товары "
                                              "(прослеживаемости)!"));
        Reject();
        ok = c.FormWithErrors();
    }
    c.SetField({unit.Column}, aOKEI);
    // The unit code must pass both its length and a digits-only check, with CheckValue run only
    // after the length passed.
    if (c.CheckLength(aOKEI, FormatText(unit), SuffixText(unit)) &&
        c.CheckValue(aOKEI, ValueKind::vkDigits, SuffixText(unit))) {
        SetChildAttr(XmlName(unit), aOKEI);
    } else {
        c.Explain(c.Prefix() + QStringLiteral(": Неверно указан код ОКЕИ!"));
        Reject();
        ok = c.FormWithErrors();
    }
    c.SetField({quantity.Column}, aKolTov);
    const QString& kolSuffix = SuffixText(quantity);
    // Quantity and cost are optional and checked as integers; a failure is counted by the check
    // but does not reject the line or change the answer.
    if (!aKolTov.isEmpty() && c.CheckNumber(aKolTov, FormatText(quantity), kolSuffix) &&
        c.CheckValue(aKolTov, ValueKind::vkInteger, kolSuffix))
        SetChildAttr(XmlName(quantity), aKolTov);
    c.SetField({cost.Column}, aStoimTov);
    const QString& stoimSuffix = SuffixText(cost);
    if (!aStoimTov.isEmpty() && c.CheckNumber(aStoimTov, FormatText(cost), stoimSuffix) &&
        c.CheckValue(aStoimTov, ValueKind::vkInteger, stoimSuffix))
        SetChildAttr(XmlName(cost), aStoimTov);
    // The answer depends only on the registration number and the unit code.
    return ok;
}

}  // namespace orv
