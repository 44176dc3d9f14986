// The book line writer: one line element per book row with its parties, payment documents,
// acceptance dates and traceability details.
#include <QVarLengthArray>

#include "book/BookOutput.h"
#include "book/XMLSalesBook.h"
#include "common/Digits.h"
#include "common/Trim.h"

namespace orv {

namespace {

using Out = TXMLBookOutput;
using I = FieldId;

QString Text(const char* aUtf8) { return QString::fromUtf8(aUtf8); }

}  // namespace

void TXMLSalesBook::SetLineAttr(const char* aName, const QString& aText) {
    if (FLineRejected || aName == nullptr) return;
    Out::SetAttr(FOutput->CurrentLine(), aName, aText);
}

void TXMLSalesBook::SetLineAmount(const char* aName, const QString& aText) {
    if (FLineRejected) return;
    // Normalised on the stack (all real amounts are short).
    QVarLengthArray<char16_t, 64> normalized(aText.size());
    const qsizetype n = NormalizeAmountInto(aText, normalized.data());
    Out::SetAttr(FOutput->CurrentLine(), aName, QStringView(normalized.data(), n));
}

TXMLBookOutput::Node TXMLSalesBook::AppendLineChild(TXMLBookOutput::Node aParent, const char* aName,
                                                    const QString* aText) {
    if (FLineRejected || aParent == nullptr) return nullptr;
    return aText != nullptr ? Out::AppendTextChild(aParent, aName, *aText)
                            : Out::AppendChild(aParent, aName);
}

void TXMLSalesBook::SetNodeAttr(TXMLBookOutput::Node aNode, const char* aName,
                                const QString& aText) {
    if (FLineRejected || aNode == nullptr) return;
    Out::SetAttr(aNode, aName, aText);
}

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
    FLineStarted = false;
    if (Inactive()) return false;
    FChecks.SetField({1}, aNo);
    if (Trimmed(aNo).isEmpty()) {
        FChecks.Report(QStringLiteral("Не указан номер строки книги покупок"));
        return false;
    }
    FChecks.SetCurNo(aNo);
    const TBookFormat& format = FormatOf(aDataType);
    FOutput->NewLine(format.BookElement, format.LineElement);
    FLineStarted = true;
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
    return !FLineRejected;
}

// Column 1: the line number, a positive integer; a number that cannot be written ends the line
// also in forced output.
void TXMLSalesBook::WriteLineNumber(const QString& aNo) {
    TFieldChecks& c = FChecks;
    const TField& no = FFormat.Field(I::fiLineNumber);
    if (c.CheckNumber(aNo, Text(no.Format), Text(no.Suffix)) &&
        c.CheckValue(aNo, ValueKind::vkPositiveInteger, Text(no.Suffix)))
        SetLineAmount(no.Xml, aNo);
    else
        Reject(true);
}

// Column 3: the seller's invoice number (required) and date.
void TXMLSalesBook::WriteSellerInvoice(const QString& aAccNoProd, const QString& aAccDateProd) {
    TFieldChecks& c = FChecks;
    const TField& no = FFormat.Field(I::fiSellerInvoiceNo);
    const TField& date = FFormat.Field(I::fiSellerInvoiceDate);
    c.SetField({no.Column}, aAccNoProd);
    const QString accNoProd = CleanText(aAccNoProd, "Номер счета-фактуры продавца");
    if (c.CheckLength(accNoProd, Text(no.Format), Text(no.Suffix))) {
        SetLineAttr(no.Xml, accNoProd);
    } else {
        c.Explain(c.Prefix() + QStringLiteral(": Поле \"Номер счета-фактуры продавца\"!"));
        Reject();
    }
    c.SetField({date.Column}, aAccDateProd);
    if (!Trimmed(aAccDateProd).isEmpty() && c.CheckDate(aAccDateProd, true, Text(date.Suffix)))
        SetLineAttr(date.Xml, aAccDateProd);
}

// Column 4: number and date of the invoice's correction come together.
void TXMLSalesBook::WriteInvoiceCorrection(const QString& aAccNoCorrProd,
                                           const QString& aAccDateCorrProd) {
    TFieldChecks& c = FChecks;
    c.SetField({4}, aAccNoCorrProd.isEmpty() ? aAccDateCorrProd : aAccNoCorrProd);
    if (aAccNoCorrProd.isEmpty() != aAccDateCorrProd.isEmpty()) {
        c.Report(c.Prefix() +
                 QStringLiteral(": Поля \"Номер исправления счета-фактуры продавца\" и "
                                "\"Дата исправления счета-фактуры продавца\" должны быть оба "
                                "заполнены или оба не заполнены!"));
        Reject();
    }
    const TField& no = FFormat.Field(I::fiInvoiceCorrectionNo);
    const TField& date = FFormat.Field(I::fiInvoiceCorrectionDate);
    const QString suffix = Text(no.Suffix);
    if (!aAccNoCorrProd.isEmpty() && c.CheckNumber(aAccNoCorrProd, Text(no.Format), suffix) &&
        c.CheckValue(aAccNoCorrProd, ValueKind::vkPositiveInteger, suffix))
        SetLineAmount(no.Xml, aAccNoCorrProd);
    if (!aAccDateCorrProd.isEmpty() && c.CheckDate(aAccDateCorrProd, true, Text(date.Suffix)))
        SetLineAttr(date.Xml, aAccDateCorrProd);
}

// Column 5: the corrective invoice; its number and date are needed once any of its fields
// (or of its correction, column 6) is filled.
void TXMLSalesBook::WriteCorrectiveInvoice(const QString& aAccNoInvProd,
                                           const QString& aAccDateInvProd,
                                           const QString& aAccNoCorrInvProd,
                                           const QString& aAccDateCorrInvProd) {
    TFieldChecks& c = FChecks;
    const bool correctionGiven = !aAccNoCorrInvProd.isEmpty() || !aAccDateCorrInvProd.isEmpty();
    c.SetField({5}, aAccNoInvProd);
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
    if (!accNoInvProd.isEmpty() && c.CheckLength(accNoInvProd, Text(no.Format), Text(no.Suffix)))
        SetLineAttr(no.Xml, accNoInvProd);
    c.SetField({5}, aAccDateInvProd);
    if (aAccDateInvProd.isEmpty() && (!aAccNoInvProd.isEmpty() || correctionGiven)) {
        c.Report(c.Prefix() +
                 QStringLiteral(": Поле \"Дата корректировочного счета-фактуры продавца\" "
                                "должно быть заполнено!"));
        Reject();
    }
    if (!aAccDateInvProd.isEmpty() && c.CheckDate(aAccDateInvProd, true, Text(date.Suffix)))
        SetLineAttr(date.Xml, aAccDateInvProd);
}

// Column 6: the correction of the corrective invoice, number and date together, the number an
// integer of at least 1 (a text that is no integer ends the run: EConvertError).
void TXMLSalesBook::WriteCorrectiveCorrection(const QString& aAccNoCorrInvProd,
                                              const QString& aAccDateCorrInvProd) {
    TFieldChecks& c = FChecks;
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
    if (!aAccNoCorrInvProd.isEmpty() && StrToInt(aAccNoCorrInvProd) < 1) {
        c.Report(c.Prefix() +
                 QStringLiteral(": Значение поля \"Номер исправления корректировочного "
                                "счета-фактуры продавца\" должно быть больше или равно 1!"));
        Reject();
    }
    const TField& no = FFormat.Field(I::fiCorrectiveCorrectionNo);
    const TField& date = FFormat.Field(I::fiCorrectiveCorrectionDate);
    if (!aAccNoCorrInvProd.isEmpty() &&
        c.CheckNumber(aAccNoCorrInvProd, Text(no.Format), Text(no.Suffix)))
        SetLineAmount(no.Xml, aAccNoCorrInvProd);
    c.SetField({date.Column}, aAccDateCorrInvProd);
    if (!aAccDateCorrInvProd.isEmpty() && c.CheckDate(aAccDateCorrInvProd, true, Text(date.Suffix)))
        SetLineAttr(date.Xml, aAccDateCorrInvProd);
}

// Column 13: the currency code; the cell may carry the currency's name besides the code.
void TXMLSalesBook::WriteCurrency(const QString& aCurrCodeOKV) {
    TFieldChecks& c = FChecks;
    c.SetField({13}, aCurrCodeOKV);
    QString currency = aCurrCodeOKV;
    if (aCurrCodeOKV.size() > 3 && DigitsOnly(aCurrCodeOKV).size() == 3 &&
        FContext.Settings.CurrencyCodeWithName)
        currency = DigitsOnly(aCurrCodeOKV);
    const TField& field = FFormat.Field(I::fiCurrency);
    const QString suffix = Text(field.Suffix);
    if (!currency.isEmpty() && c.CheckLength(currency, Text(field.Format), suffix) &&
        c.CheckValue(currency, ValueKind::vkDigits, suffix))
        SetLineAttr(field.Xml, currency);
}

// Columns 14 and 15: the cost of the purchase and its tax, both required.
void TXMLSalesBook::WriteAmounts(const QString& aSum, const QString& aNDS) {
    TFieldChecks& c = FChecks;
    const TField& cost = FFormat.Field(I::fiCost);
    const TField& tax = FFormat.Field(I::fiTax);
    c.SetField({cost.Column}, aSum);
    const QString sumSuffix = Text(cost.Suffix);
    if (!aSum.isEmpty() && c.CheckNumber(aSum, Text(cost.Format), sumSuffix) &&
        c.CheckValue(aSum, ValueKind::vkDecimal, sumSuffix)) {
        SetLineAmount(cost.Xml, aSum);
    } else {
        c.Report(c.Prefix() +
                 QStringLiteral(": Не указана (или неверно указана) стоимость покупки!"));
        Reject();
    }

    c.SetField({tax.Column}, aNDS);
    // The tax attribute is named by the settings' book kind.
    const char* taxName = BookFormatOf(FContext.Settings.Kind, FFormat.Version).Field(I::fiTax).Xml;
    if (FContext.Format != nullptr) taxName = tax.Xml;
    const QString ndsSuffix = Text(tax.Suffix);
    if (!aNDS.isEmpty() && c.CheckNumber(aNDS, Text(tax.Format), ndsSuffix) &&
        c.CheckValue(aNDS, ValueKind::vkDecimal, ndsSuffix)) {
        SetLineAmount(taxName, aNDS);
    } else {
        c.Report(c.Prefix() + QStringLiteral(": Не указана (или неверно указана) сумма НДС!"));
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
    if (aOperCode.isEmpty()) {
        c.Report(missing());
        Reject();
    }
    bool anyCode = false;
    for (const QString& item : SplitDelimitedList(aOperCode)) {
        const QString trimmed = Trimmed(item);
        if (trimmed.isEmpty()) continue;
        anyCode = true;
        const QString code = PadOperationCode(trimmed);
        const TField& field = FFormat.Field(I::fiOperationCode);
        if (c.CheckLength(code, Text(field.Format), QString()) &&
            c.CheckValue(code, ValueKind::vkDigits, Text(field.Suffix))) {
            AppendLineChild(FOutput->CurrentLine(), field.Xml, &code);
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
    if (Trimmed(aPayDocs).isEmpty()) return;
    const QString& d = FContext.Divider;
    for (const QString& item : SplitPaymentItems(aPayDocs, d)) {
        if (Trimmed(item).isEmpty()) continue;
        WritePayDoc(Trimmed(PartBefore(item, d, false)), Trimmed(ExpandYear(PartAfter(item, d))));
        if (FChecks.ErrCount() > kErrorLimit && !FChecks.FormWithErrors()) break;
    }
}

// Column 8: the acceptance dates; a wrong date is not written but does not end the line.
void TXMLSalesBook::WriteAcceptanceDates(const QString& aDateStart) {
    TFieldChecks& c = FChecks;
    const TField& field = FFormat.Field(I::fiAcceptanceDate);
    for (const QString& item : SplitDelimitedList(aDateStart)) {
        if (Trimmed(item).isEmpty()) continue;
        c.SetField({field.Column}, item);
        if (c.CheckDate(ExpandYear(item), true, Text(field.Suffix))) {
            const QString date = ExpandYear(Trimmed(item));
            AppendLineChild(FOutput->CurrentLine(), field.Xml, &date);
        }
    }
}

void TXMLSalesBook::WriteShipmentInvoice(const QString& aCell) {
    if (Trimmed(aCell).isEmpty()) return;
    TFieldChecks& c = FChecks;
    const TField& no = FFormat.Field(I::fiShipmentInvoiceNo);
    const TField& date = FFormat.Field(I::fiShipmentInvoiceDate);
    if (no.Xml == nullptr || date.Xml == nullptr) {
        // Nothing of the book is dropped silently: a value the format has no place for is an
        // error of its line (the line is written without it in forced output).
        c.SetField({no.Column}, aCell);
        c.Report(c.Prefix() + QStringLiteral(": Графа 7а (\"") + aCell +
                 QStringLiteral("\") не предусмотрена форматом ") +
                 QString::fromLatin1(FFormat.VersionText) +
                 QStringLiteral(": ее значение не может быть записано в файл!"));
        Reject();
        return;
    }
    const QString& d = FContext.Divider;
    const QString number = CleanText(PartBefore(aCell, d, false), no.Name);
    const QString day = ExpandYear(PartAfter(aCell, d));
    c.SetField({no.Column}, number);
    if (c.CheckLength(number, Text(no.Format), Text(no.Suffix)))
        SetLineAttr(no.Xml, number);
    else
        Reject();
    c.SetField({date.Column}, day);
    if (c.CheckDate(day, true, Text(date.Suffix)))
        SetLineAttr(date.Xml, day);
    else
        Reject();
}

bool TXMLSalesBook::WritePayDoc(const QString& aNumber, const QString& aDate) {
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    if (line == nullptr) return false;
    TFieldChecks& c = FChecks;
    const TField& no = FFormat.Field(I::fiPaymentDocNo);
    const TField& date = FFormat.Field(I::fiPaymentDocDate);
    const TXMLBookOutput::Node doc = AppendLineChild(line, FFormat.Field(I::fiPaymentDoc).Xml);
    c.SetField({no.Column}, aNumber);
    const QString number = CleanText(aNumber, "Номер документа, подтверждающего уплату налога");
    if (!c.CheckLength(number, Text(no.Format), Text(no.Suffix))) {
        c.Extend(
            QStringLiteral(". Поле \"Номер документа, подтверждающего уплату налога\" должно быть "
                           "заполнено!"),
            1);
        return false;
    }
    SetNodeAttr(doc, no.Xml, number);
    c.SetField({date.Column}, aDate);
    if (!c.CheckDate(aDate, true, Text(date.Suffix))) {
        // The date's message ends with its own full stop.
        c.Extend(QStringLiteral(
            " Поле \"Дата документа, подтверждающего уплату налога\" заполнено не корректно!"));
        return false;
    }
    SetNodeAttr(doc, date.Xml, aDate);
    return true;
}

QString TXMLSalesBook::CleanText(const QString& aText, const char* aField) {
    if (!HasControlCharacters(aText)) return aText;
    const QString clean = ReplaceControlCharacters(aText);
    FChecks.Warn(FChecks.Prefix() + QStringLiteral(": Поле \"") + QString::fromUtf8(aField) +
                 QStringLiteral("\": управляющие символы заменены пробелами, значение \"") + clean +
                 QStringLiteral("\" (предупреждение)"));
    return clean;
}

bool TXMLSalesBook::EndLine() {
    if (!FLineStarted || !FLineNeedsSeller || FLineHasSeller || FOutput->CurrentLine() == nullptr)
        return true;
    FLineNeedsSeller = false;
    FChecks.SetField({10, 2}, QString());
    FChecks.Report(FChecks.Prefix() +
                   QStringLiteral(": Для указанного кода вида операции должны быть заполнены "
                                  "ИНН/КПП продавца (графа 10)!"));
    Reject();
    return FChecks.FormWithErrors();
}

bool TXMLSalesBook::WriteSeller(const QString& aJurInn, const QString& aJurKpp,
                                const QString& aFizInn) {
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
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    if (line == nullptr) return false;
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
    const TXMLBookOutput::Node party = AppendLineChild(line, FFormat.Field(aParty).Xml);
    if (aParty == I::fiSeller) FLineHasSeller = true;
    if (!aJurInn.isEmpty() || !aJurKpp.isEmpty()) {
        const TXMLBookOutput::Node org =
            party != nullptr && !FLineRejected
                ? Out::Child(party, FFormat.Field(I::fiOrganisation).Xml)
                : nullptr;
        c.SetField({aColumn}, aJurInn);
        if (c.CheckLength(aJurInn, Text(orgInn.Format), Text(orgInn.Suffix)) &&
            c.CheckValue(aJurInn, ValueKind::vkInn, Text(orgInn.Suffix)))
            SetNodeAttr(org, orgInn.Xml, aJurInn);
        else
            failed();
        c.SetField({aColumn}, aJurKpp);
        if (c.CheckLength(aJurKpp, Text(orgKpp.Format), Text(orgKpp.Suffix)) &&
            c.CheckValue(aJurKpp, ValueKind::vkKpp, Text(orgKpp.Suffix)))
            SetNodeAttr(org, orgKpp.Xml, aJurKpp);
        else
            failed();
    }
    if (!aFizInn.isEmpty()) {
        const TXMLBookOutput::Node person = party != nullptr && !FLineRejected
                                                ? Out::Child(party, FFormat.Field(I::fiPerson).Xml)
                                                : nullptr;
        c.SetField({aColumn}, aFizInn);
        if (c.CheckLength(aFizInn, Text(personInn.Format), Text(personInn.Suffix)) &&
            c.CheckValue(aFizInn, ValueKind::vkInn, Text(personInn.Suffix)))
            SetNodeAttr(person, personInn.Xml, aFizInn);
        else
            failed();
    }
    return ok;
}

bool TXMLSalesBook::WriteSvedReg(const QString& aRegNom, const QString& aOKEI,
                                 const QString& aKolTov, const QString& aStoimTov) {
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    if (line == nullptr) return false;
    TFieldChecks& c = FChecks;
    bool ok = true;
    const TField& regField = FFormat.Field(I::fiRegNumber);
    const TField& unit = FFormat.Field(I::fiUnitCode);
    const TField& quantity = FFormat.Field(I::fiQuantity);
    const TField& cost = FFormat.Field(I::fiTraceCost);
    const TXMLBookOutput::Node reg = AppendLineChild(line, FFormat.Field(I::fiTraceability).Xml);
    c.SetField({regField.Column}, aRegNom);
    const QString regNom =
        CleanText(aRegNom, "Регистрационный номер партии товара, подлежащего прослеживаемости");
    if (c.CheckLength(regNom, Text(regField.Format), Text(regField.Suffix))) {
        SetNodeAttr(reg, regField.Xml, regNom);
    } else {
        c.Report(c.Prefix() + QStringLiteral(": Неверно указан регистрационный номер на товары "
                                             "(прослеживаемости)!"));
        Reject();
        ok = c.FormWithErrors();
    }
    c.SetField({unit.Column}, aOKEI);
    if (c.CheckLength(aOKEI, Text(unit.Format), Text(unit.Suffix)) &&
        c.CheckValue(aOKEI, ValueKind::vkDigits, Text(unit.Suffix))) {
        SetNodeAttr(reg, unit.Xml, aOKEI);
    } else {
        c.Report(c.Prefix() + QStringLiteral(": Неверно указан код ОКЕИ!"));
        Reject();
        ok = c.FormWithErrors();
    }
    c.SetField({quantity.Column}, aKolTov);
    const QString kolSuffix = Text(quantity.Suffix);
    if (!aKolTov.isEmpty() && c.CheckNumber(aKolTov, Text(quantity.Format), kolSuffix) &&
        c.CheckValue(aKolTov, ValueKind::vkInteger, kolSuffix))
        SetNodeAttr(reg, quantity.Xml, aKolTov);
    c.SetField({cost.Column}, aStoimTov);
    const QString stoimSuffix = Text(cost.Suffix);
    if (!aStoimTov.isEmpty() && c.CheckNumber(aStoimTov, Text(cost.Format), stoimSuffix) &&
        c.CheckValue(aStoimTov, ValueKind::vkInteger, stoimSuffix))
        SetNodeAttr(reg, cost.Xml, aStoimTov);
    return ok;
}

}  // namespace orv
