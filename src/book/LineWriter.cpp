// The book line writer: one line element per book row with its parties, payment documents,
// acceptance dates and traceability details.
#include <QVarLengthArray>
#include <cstring>

#include "book/BookOutput.h"
#include "book/XMLSalesBook.h"
#include "common/Trim.h"

namespace orv {

namespace {

using Out = TXMLBookOutput;

// Operation codes whose lines must name the seller: 01-05 and 07-13.
bool CodeNeedsSeller(const QString& aCode) {
    bool ok = false;
    const int n = aCode.toInt(&ok);
    return ok && aCode.size() == 2 && ((n >= 1 && n <= 5) || (n >= 7 && n <= 13));
}

QString Digits(const QString& aText) {
    QString digits;
    for (QChar c : aText)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    return digits;
}

}  // namespace

void TXMLSalesBook::SetLineAttr(const char* aName, const QString& aText) {
    if (FLineRejected) return;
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
                                 const QString& aDateStart, const QString& aPayDocs,
                                 int aDataType) {
    FLineStarted = false;
    if (Inactive()) return false;
    FChecks.SetField({1}, aNo);
    if (Trimmed(aNo).isEmpty()) {
        FChecks.Report(QStringLiteral("Не указан номер строки книги покупок"));
        return false;
    }
    FChecks.SetCurNo(aNo);
    const bool purchase = aDataType == 0;
    FOutput->NewLine(purchase ? "КнигаПокуп" : "КнигаПокупДЛ",
                     purchase ? "КнПокСтр" : "КнПокДЛСтр");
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
    WriteAcceptanceDates(aDateStart);
    return !FLineRejected;
}

// Column 1: the line number, a positive integer; a number that cannot be written ends the line
// also in forced output.
void TXMLSalesBook::WriteLineNumber(const QString& aNo) {
    TFieldChecks& c = FChecks;
    if (c.CheckNumber(aNo, QStringLiteral("12"), QString()) &&
        c.CheckValue(aNo, ValueKind::vkPositiveInteger, QString()))
        SetLineAmount("НомерПор", aNo);
    else
        Reject(true);
}

// Column 3: the seller's invoice number (required) and date.
void TXMLSalesBook::WriteSellerInvoice(const QString& aAccNoProd, const QString& aAccDateProd) {
    TFieldChecks& c = FChecks;
    c.SetField({3}, aAccNoProd);
    const QString accNoProd = CleanText(aAccNoProd, "Номер счета-фактуры продавца");
    if (c.CheckLength(accNoProd, QStringLiteral("1-1000"), QString())) {
        SetLineAttr("НомСчФПрод", accNoProd);
    } else {
        c.Explain(c.Prefix() + QStringLiteral(": Поле \"Номер счета-фактуры продавца\"!"));
        Reject();
    }
    c.SetField({3}, aAccDateProd);
    if (!Trimmed(aAccDateProd).isEmpty() &&
        c.CheckDate(aAccDateProd, true, QStringLiteral(" (ошибка в дате счета-фактуры продавца)")))
        SetLineAttr("ДатаСчФПрод", aAccDateProd);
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
    const QString suffix = QStringLiteral(" (ошибка в номере исправления счет-фактуры)");
    if (!aAccNoCorrProd.isEmpty() && c.CheckNumber(aAccNoCorrProd, QStringLiteral("3"), suffix) &&
        c.CheckValue(aAccNoCorrProd, ValueKind::vkPositiveInteger, suffix))
        SetLineAmount("НомИспрСчФ", aAccNoCorrProd);
    if (!aAccDateCorrProd.isEmpty() &&
        c.CheckDate(aAccDateCorrProd, true,
                    QStringLiteral("(ошибка в дате исправления счет-фактуры)")))
        SetLineAttr("ДатаИспрСчФ", aAccDateCorrProd);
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
    const QString accNoInvProd =
        CleanText(aAccNoInvProd, "Номер корректировочного счета-фактуры продавца");
    if (!accNoInvProd.isEmpty() &&
        c.CheckLength(
            accNoInvProd, QStringLiteral("1-256"),
            QStringLiteral(" (ошибка в номере корректировочного счета-фактуры продавца)")))
        SetLineAttr("НомКСчФПрод", accNoInvProd);
    c.SetField({5}, aAccDateInvProd);
    if (aAccDateInvProd.isEmpty() && (!aAccNoInvProd.isEmpty() || correctionGiven)) {
        c.Report(c.Prefix() +
                 QStringLiteral(": Поле \"Дата корректировочного счета-фактуры продавца\" "
                                "должно быть заполнено!"));
        Reject();
    }
    if (!aAccDateInvProd.isEmpty() &&
        c.CheckDate(aAccDateInvProd, true,
                    QStringLiteral(
                        " (ошибка в дате исправления корректировочного счета-фактуры продавца)")))
        SetLineAttr("ДатаКСчФПрод", aAccDateInvProd);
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
    if (!aAccNoCorrInvProd.isEmpty() &&
        c.CheckNumber(aAccNoCorrInvProd, QStringLiteral("3"),
                      QStringLiteral(" (ошибка в столбце \"Номер исправления кор. СФ\")")))
        SetLineAmount("НомИспрКСчФ", aAccNoCorrInvProd);
    c.SetField({6}, aAccDateCorrInvProd);
    if (!aAccDateCorrInvProd.isEmpty() &&
        c.CheckDate(aAccDateCorrInvProd, true,
                    QStringLiteral(" (ошибка в столбце \"Дата исправления кор. СФ\")")))
        SetLineAttr("ДатаИспрКСчФ", aAccDateCorrInvProd);
}

// Column 13: the currency code; the cell may carry the currency's name besides the code.
void TXMLSalesBook::WriteCurrency(const QString& aCurrCodeOKV) {
    TFieldChecks& c = FChecks;
    c.SetField({13}, aCurrCodeOKV);
    QString currency = aCurrCodeOKV;
    if (aCurrCodeOKV.size() > 3 && Digits(aCurrCodeOKV).size() == 3 &&
        FContext.Settings.CurrencyCodeWithName)
        currency = Digits(aCurrCodeOKV);
    const QString suffix = QStringLiteral(" (неверно заполнен код валюты по ОКВ)");
    if (!currency.isEmpty() && c.CheckLength(currency, QStringLiteral("=3"), suffix) &&
        c.CheckValue(currency, ValueKind::vkDigits, suffix))
        SetLineAttr("ОКВ", currency);
}

// Columns 14 and 15: the cost of the purchase and its tax, both required.
void TXMLSalesBook::WriteAmounts(const QString& aSum, const QString& aNDS) {
    TFieldChecks& c = FChecks;
    c.SetField({14}, aSum);
    const QString sumSuffix = QStringLiteral(" (неверно заполнено значение стоимости покупки)");
    if (!aSum.isEmpty() && c.CheckNumber(aSum, QStringLiteral("19.2"), sumSuffix) &&
        c.CheckValue(aSum, ValueKind::vkDecimal, sumSuffix)) {
        SetLineAmount("СтоимПокупВ", aSum);
    } else {
        c.Report(c.Prefix() +
                 QStringLiteral(": Не указана (или неверно указана) стоимость покупки!"));
        Reject();
    }

    c.SetField({15}, aNDS);
    const char* taxName = FContext.Settings.Kind == BookKind::PurchaseBook ? "СумНДСВыч" : "СумНДС";
    const QString ndsSuffix = QStringLiteral(" (неверно заполнено значение налога (НДС))");
    if (!aNDS.isEmpty() && c.CheckNumber(aNDS, QStringLiteral("19.2"), ndsSuffix) &&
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
        if (c.CheckLength(code, QStringLiteral("=2"), QString()) &&
            c.CheckValue(code, ValueKind::vkDigits, QStringLiteral(" (код вида операции)"))) {
            AppendLineChild(FOutput->CurrentLine(), "КодВидОпер", &code);
            if (CodeNeedsSeller(code)) FLineNeedsSeller = true;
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
        if (FChecks.ErrCount() > 300 && !FChecks.FormWithErrors()) break;
    }
}

// Column 8: the acceptance dates; a wrong date is not written but does not end the line.
void TXMLSalesBook::WriteAcceptanceDates(const QString& aDateStart) {
    TFieldChecks& c = FChecks;
    for (const QString& item : SplitDelimitedList(aDateStart)) {
        if (Trimmed(item).isEmpty()) continue;
        c.SetField({8}, item);
        if (c.CheckDate(ExpandYear(item), true, QString())) {
            const QString date = ExpandYear(Trimmed(item));
            AppendLineChild(FOutput->CurrentLine(), "ДатаУчТов", &date);
        }
    }
}

bool TXMLSalesBook::WritePayDoc(const QString& aNumber, const QString& aDate) {
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    if (line == nullptr) return false;
    TFieldChecks& c = FChecks;
    const TXMLBookOutput::Node doc = AppendLineChild(line, "ДокПдтвУпл");
    c.SetField({7}, aNumber);
    const QString number = CleanText(aNumber, "Номер документа, подтверждающего уплату налога");
    if (!c.CheckLength(number, QStringLiteral("1-256"), QString())) {
        c.Extend(
            QStringLiteral(". Поле \"Номер документа, подтверждающего уплату налога\" должно быть "
                           "заполнено!"),
            1);
        return false;
    }
    SetNodeAttr(doc, "НомДокПдтвУпл", number);
    c.SetField({7}, aDate);
    if (!c.CheckDate(aDate, true, QString())) {
        c.Extend(QStringLiteral(
            ". Поле \"Дата документа, подтверждающего уплату налога\" заполнено не корректно!"));
        return false;
    }
    SetNodeAttr(doc, "ДатаДокПдтвУпл", aDate);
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
    return WriteParty("СвПрод", 10, aJurInn, aJurKpp, aFizInn);
}

bool TXMLSalesBook::WriteAgent(const QString& aJurInn, const QString& aJurKpp,
                               const QString& aFizInn) {
    return WriteParty("СвПос", 12, aJurInn, aJurKpp, aFizInn);
}

// A party's values are all checked; after a failure (unless forced) nothing more of the line
// is written.
bool TXMLSalesBook::WriteParty(const char* aElement, int aColumn, const QString& aJurInn,
                               const QString& aJurKpp, const QString& aFizInn) {
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    if (line == nullptr) return false;
    TFieldChecks& c = FChecks;
    bool ok = true;
    auto failed = [&](const char* aWhat) {
        c.Extend(QString::fromUtf8(aWhat));
        Reject();
        ok = c.FormWithErrors();
    };
    const TXMLBookOutput::Node party = AppendLineChild(line, aElement);
    if (std::strcmp(aElement, "СвПрод") == 0) FLineHasSeller = true;
    if (!aJurInn.isEmpty() || !aJurKpp.isEmpty()) {
        const TXMLBookOutput::Node org =
            party != nullptr && !FLineRejected ? Out::Child(party, "СведЮЛ") : nullptr;
        c.SetField({aColumn}, aJurInn);
        if (c.CheckLength(aJurInn, QStringLiteral("=10"), QString()) &&
            c.CheckValue(aJurInn, ValueKind::vkInn, QString()))
            SetNodeAttr(org, "ИННЮЛ", aJurInn);
        else
            failed(" / ИНН организации");
        c.SetField({aColumn}, aJurKpp);
        if (c.CheckLength(aJurKpp, QStringLiteral("=9"), QString()) &&
            c.CheckValue(aJurKpp, ValueKind::vkKpp, QString()))
            SetNodeAttr(org, "КПП", aJurKpp);
        else
            failed(" / КПП организации");
    }
    if (!aFizInn.isEmpty()) {
        const TXMLBookOutput::Node person =
            party != nullptr && !FLineRejected ? Out::Child(party, "СведИП") : nullptr;
        c.SetField({aColumn}, aFizInn);
        if (c.CheckLength(aFizInn, QStringLiteral("=12"), QString()) &&
            c.CheckValue(aFizInn, ValueKind::vkInn, QString()))
            SetNodeAttr(person, "ИННФЛ", aFizInn);
        else
            failed(" / ИНН физ. лица");
    }
    return ok;
}

bool TXMLSalesBook::WriteSvedReg(const QString& aRegNom, const QString& aOKEI,
                                 const QString& aKolTov, const QString& aStoimTov) {
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    if (line == nullptr) return false;
    TFieldChecks& c = FChecks;
    bool ok = true;
    const TXMLBookOutput::Node reg = AppendLineChild(line, "СвРегНом");
    c.SetField({16}, aRegNom);
    const QString regNom =
        CleanText(aRegNom, "Регистрационный номер партии товара, подлежащего прослеживаемости");
    if (c.CheckLength(regNom, QStringLiteral("13-29"), QString())) {
        SetNodeAttr(reg, "РегНомПросл", regNom);
    } else {
        c.Report(c.Prefix() + QStringLiteral(": Неверно указан регистрационный номер на товары "
                                             "(прослеживаемости)!"));
        Reject();
        ok = c.FormWithErrors();
    }
    c.SetField({17}, aOKEI);
    if (c.CheckLength(aOKEI, QStringLiteral("3-4"), QString()) &&
        c.CheckValue(aOKEI, ValueKind::vkDigits, QString())) {
        SetNodeAttr(reg, "ОКЕИ", aOKEI);
    } else {
        c.Report(c.Prefix() + QStringLiteral(": Неверно указан код ОКЕИ!"));
        Reject();
        ok = c.FormWithErrors();
    }
    c.SetField({18}, aKolTov);
    const QString kolSuffix = QStringLiteral(" (ошибка в количестве товаров)");
    if (!aKolTov.isEmpty() && c.CheckNumber(aKolTov, QStringLiteral("10"), kolSuffix) &&
        c.CheckValue(aKolTov, ValueKind::vkInteger, kolSuffix))
        SetNodeAttr(reg, "КолТовПросл", aKolTov);
    c.SetField({19}, aStoimTov);
    const QString stoimSuffix = QStringLiteral(" (ошибка в стоимости товаров)");
    if (!aStoimTov.isEmpty() && c.CheckNumber(aStoimTov, QStringLiteral("17"), stoimSuffix) &&
        c.CheckValue(aStoimTov, ValueKind::vkInteger, stoimSuffix))
        SetNodeAttr(reg, "СтоимТовПросл", aStoimTov);
    return ok;
}

}  // namespace orv
