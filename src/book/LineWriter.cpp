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
    Out::SetAttr(FOutput->CurrentLine(), aName, aText);
}

void TXMLSalesBook::SetLineAmount(const char* aName, const QString& aText) {
    // Normalised on the stack (all real amounts are short).
    QVarLengthArray<char16_t, 64> normalized(aText.size());
    const qsizetype n = NormalizeAmountInto(aText, normalized.data());
    Out::SetAttr(FOutput->CurrentLine(), aName, QStringView(normalized.data(), n));
}

bool TXMLSalesBook::WriteInvoice(const QString& aNo, const QString& aAccNoProd,
                                 const QString& aAccDateProd, const QString& aAccNoCorrProd,
                                 const QString& aAccDateCorrProd, const QString& aAccNoInvProd,
                                 const QString& aAccDateInvProd, const QString& aAccNoCorrInvProd,
                                 const QString& aAccDateCorrInvProd, const QString& aCurrCodeOKV,
                                 const QString& aSum, const QString& aNDS, const QString& aOperCode,
                                 const QString& aDateStart, const QString& aPayDocs,
                                 int aDataType) {
    if (Inactive()) return false;
    TFieldChecks& c = FChecks;
    if (Trimmed(aNo).isEmpty()) {
        FContext.Log.Append(QStringLiteral("Не указан номер строки книги покупок"));
        c.Count();
        return false;
    }
    c.SetCurNo(aNo);
    const bool purchase = aDataType == 0;
    FOutput->NewLine(purchase ? "КнигаПокуп" : "КнигаПокупДЛ",
                     purchase ? "КнПокСтр" : "КнПокДЛСтр");
    const bool forced = c.FormWithErrors();
    auto n = [&c] { return c.Prefix(); };

    if (!c.CheckNumber(aNo, QStringLiteral("12"), QString()) ||
        !c.CheckValue(aNo, ValueKind::vkPositiveInteger, QString()))
        return false;
    SetLineAmount("НомерПор", aNo);
    FLineNeedsSeller = false;
    FLineHasSeller = false;

    const QString accNoProd = CleanText(aAccNoProd, "Номер счета-фактуры продавца");
    if (!c.CheckLength(accNoProd, QStringLiteral("1-1000"), QString())) {
        FContext.Log.Append(n() + QStringLiteral(": Поле \"Номер счета-фактуры продавца\"!"));
        return false;
    }
    SetLineAttr("НомСчФПрод", accNoProd);

    if (!Trimmed(aAccDateProd).isEmpty() &&
        c.CheckDate(aAccDateProd, true, QStringLiteral(" (ошибка в дате счета-фактуры продавца)")))
        SetLineAttr("ДатаСчФПрод", aAccDateProd);

    // Correction of the seller's invoice: number and date come together.
    if (aAccNoCorrProd.isEmpty() != aAccDateCorrProd.isEmpty()) {
        c.Report(n() + QStringLiteral(": Поля \"Номер исправления счета-фактуры продавца\" и "
                                      "\"Дата исправления счета-фактуры продавца\" должны быть оба "
                                      "заполнены или оба не заполнены!"));
        if (!forced) return false;
    }
    const QString corrProdSuffix = QStringLiteral(" (ошибка в номере исправления счет-фактуры)");
    if (!aAccNoCorrProd.isEmpty() &&
        c.CheckNumber(aAccNoCorrProd, QStringLiteral("3"), corrProdSuffix) &&
        c.CheckValue(aAccNoCorrProd, ValueKind::vkPositiveInteger, corrProdSuffix))
        SetLineAmount("НомИспрСчФ", aAccNoCorrProd);
    if (!aAccDateCorrProd.isEmpty() &&
        c.CheckDate(aAccDateCorrProd, true,
                    QStringLiteral("(ошибка в дате исправления счет-фактуры)")))
        SetLineAttr("ДатаИспрСчФ", aAccDateCorrProd);

    // Corrective invoice: its number and date are needed once any of its fields is filled.
    const bool corrInvRest = !aAccNoCorrInvProd.isEmpty() || !aAccDateCorrInvProd.isEmpty();
    if (aAccNoInvProd.isEmpty() && (!aAccDateInvProd.isEmpty() || corrInvRest)) {
        c.Report(n() + QStringLiteral(": Поле \"Номер корректировочного счета-фактуры продавца\" "
                                      "должно быть заполнено!"));
        if (!forced) return false;
    }
    const QString accNoInvProd =
        CleanText(aAccNoInvProd, "Номер корректировочного счета-фактуры продавца");
    if (!accNoInvProd.isEmpty() &&
        c.CheckLength(
            accNoInvProd, QStringLiteral("1-256"),
            QStringLiteral(" (ошибка в номере корректировочного счета-фактуры продавца)")))
        SetLineAttr("НомКСчФПрод", accNoInvProd);
    if (aAccDateInvProd.isEmpty() && (!aAccNoInvProd.isEmpty() || corrInvRest)) {
        c.Report(n() + QStringLiteral(": Поле \"Дата корректировочного счета-фактуры продавца\" "
                                      "должно быть заполнено!"));
        if (!forced) return false;
    }
    if (!aAccDateInvProd.isEmpty() &&
        c.CheckDate(aAccDateInvProd, true,
                    QStringLiteral(
                        " (ошибка в дате исправления корректировочного счета-фактуры продавца)")))
        SetLineAttr("ДатаКСчФПрод", aAccDateInvProd);

    if (aAccNoCorrInvProd.isEmpty() != aAccDateCorrInvProd.isEmpty()) {
        c.Report(n() + QStringLiteral(": Поля \"Номер исправления корректировочного счета-фактуры "
                                      "продавца\" и \"Дата исправления корректировочного "
                                      "счета-фактуры продавца\" должны быть оба заполнены или оба "
                                      "не заполнены!"));
        if (!forced) return false;
    }
    if (!aAccNoCorrInvProd.isEmpty() && StrToInt(aAccNoCorrInvProd) < 1) {
        c.Report(n() + QStringLiteral(": Значение поля \"Номер исправления корректировочного "
                                      "счета-фактуры продавца\" должно быть больше или равно 1!"));
        if (!forced) return false;
    }
    if (!aAccNoCorrInvProd.isEmpty() &&
        c.CheckNumber(aAccNoCorrInvProd, QStringLiteral("3"),
                      QStringLiteral(" (ошибка в столбце \"Номер исправления кор. СФ\")")))
        SetLineAmount("НомИспрКСчФ", aAccNoCorrInvProd);
    if (!aAccDateCorrInvProd.isEmpty() &&
        c.CheckDate(aAccDateCorrInvProd, true,
                    QStringLiteral(" (ошибка в столбце \"Дата исправления кор. СФ\")")))
        SetLineAttr("ДатаИспрКСчФ", aAccDateCorrInvProd);

    // A currency cell may carry the currency's name besides its three-digit code.
    QString currency = aCurrCodeOKV;
    if (aCurrCodeOKV.size() > 3 && Digits(aCurrCodeOKV).size() == 3 &&
        FContext.Settings.CurrencyCodeWithName)
        currency = Digits(aCurrCodeOKV);
    const QString currencySuffix = QStringLiteral(" (неверно заполнен код валюты по ОКВ)");
    if (!currency.isEmpty() && c.CheckLength(currency, QStringLiteral("=3"), currencySuffix) &&
        c.CheckValue(currency, ValueKind::vkDigits, currencySuffix))
        SetLineAttr("ОКВ", currency);

    const QString sumSuffix = QStringLiteral(" (неверно заполнено значение стоимости покупки)");
    if (!aSum.isEmpty() && c.CheckNumber(aSum, QStringLiteral("19.2"), sumSuffix) &&
        c.CheckValue(aSum, ValueKind::vkDecimal, sumSuffix)) {
        SetLineAmount("СтоимПокупВ", aSum);
    } else {
        c.Report(n() + QStringLiteral(": Не указана (или неверно указана) стоимость покупки!"));
        if (!forced) return false;
    }

    const char* taxName = FContext.Settings.Kind == BookKind::PurchaseBook ? "СумНДСВыч" : "СумНДС";
    const QString ndsSuffix = QStringLiteral(" (неверно заполнено значение налога (НДС))");
    if (!aNDS.isEmpty() && c.CheckNumber(aNDS, QStringLiteral("19.2"), ndsSuffix) &&
        c.CheckValue(aNDS, ValueKind::vkDecimal, ndsSuffix)) {
        SetLineAmount(taxName, aNDS);
    } else {
        c.Report(n() + QStringLiteral(": Не указана (или неверно указана) сумма НДС!"));
        if (!forced) return false;
    }

    if (aOperCode.isEmpty()) {
        c.Report(n() + QStringLiteral(": Код вида операции должен быть заполнен!"));
        if (!forced) return false;
    }
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    bool anyCode = false;
    for (const QString& item : SplitDelimitedList(aOperCode)) {
        const QString trimmed = Trimmed(item);
        if (trimmed.isEmpty()) continue;
        anyCode = true;
        const QString code = PadOperationCode(trimmed);
        if (c.CheckLength(code, QStringLiteral("=2"), QString()) &&
            c.CheckValue(code, ValueKind::vkDigits, QStringLiteral(" (код вида операции)"))) {
            Out::AppendTextChild(line, "КодВидОпер", code);
            if (CodeNeedsSeller(code)) FLineNeedsSeller = true;
        }
    }
    // A cell of separators only names no code: the line must have one.
    if (!anyCode && !aOperCode.isEmpty()) {
        c.Report(n() + QStringLiteral(": Код вида операции должен быть заполнен!"));
        if (!forced) return false;
    }

    if (!Trimmed(aPayDocs).isEmpty()) {
        const QString& d = FContext.Divider;
        for (const QString& item : SplitPaymentItems(aPayDocs, d)) {
            if (Trimmed(item).isEmpty()) continue;
            WritePayDoc(Trimmed(PartBefore(item, d, false)),
                        Trimmed(ExpandYear(PartAfter(item, d))));
            if (c.ErrCount() > 300 && !c.FormWithErrors()) break;
        }
    }

    for (const QString& item : SplitDelimitedList(aDateStart)) {
        if (Trimmed(item).isEmpty()) continue;
        if (c.CheckDate(ExpandYear(item), true, QString()))
            Out::AppendTextChild(line, "ДатаУчТов", ExpandYear(Trimmed(item)));
    }
    return true;
}

bool TXMLSalesBook::WritePayDoc(const QString& aNumber, const QString& aDate) {
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    if (line == nullptr) return false;
    const TXMLBookOutput::Node doc = Out::AppendChild(line, "ДокПдтвУпл");
    const QString number = CleanText(aNumber, "Номер документа, подтверждающего уплату налога");
    if (!FChecks.CheckLength(number, QStringLiteral("1-256"), QString())) {
        FContext.Log.ExtendLast(QStringLiteral(
            ". Поле \"Номер документа, подтверждающего уплату налога\" должно быть заполнено!"));
        FChecks.Count();
        return false;
    }
    Out::SetAttr(doc, "НомДокПдтвУпл", number);
    if (!FChecks.CheckDate(aDate, true, QString())) {
        FContext.Log.ExtendLast(QStringLiteral(
            ". Поле \"Дата документа, подтверждающего уплату налога\" заполнено не корректно!"));
        return false;
    }
    Out::SetAttr(doc, "ДатаДокПдтвУпл", aDate);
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
    if (!FLineNeedsSeller || FLineHasSeller || FOutput->CurrentLine() == nullptr) return true;
    FLineNeedsSeller = false;
    FChecks.Report(FChecks.Prefix() +
                   QStringLiteral(": Для указанного кода вида операции должны быть заполнены "
                                  "ИНН/КПП продавца (графа 10)!"));
    return FChecks.FormWithErrors();
}

bool TXMLSalesBook::WriteSeller(const QString& aJurInn, const QString& aJurKpp,
                                const QString& aFizInn) {
    return WriteParty("СвПрод", aJurInn, aJurKpp, aFizInn);
}

bool TXMLSalesBook::WriteAgent(const QString& aJurInn, const QString& aJurKpp,
                               const QString& aFizInn) {
    return WriteParty("СвПос", aJurInn, aJurKpp, aFizInn);
}

bool TXMLSalesBook::WriteParty(const char* aElement, const QString& aJurInn, const QString& aJurKpp,
                               const QString& aFizInn) {
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    if (line == nullptr) return false;
    const bool forced = FChecks.FormWithErrors();
    const TXMLBookOutput::Node party = Out::AppendChild(line, aElement);
    if (std::strcmp(aElement, "СвПрод") == 0) FLineHasSeller = true;
    if (!aJurInn.isEmpty() || !aJurKpp.isEmpty()) {
        const TXMLBookOutput::Node org = Out::Child(party, "СведЮЛ");
        if (FChecks.CheckLength(aJurInn, QStringLiteral("=10"), QString()) &&
            FChecks.CheckValue(aJurInn, ValueKind::vkInn, QString())) {
            Out::SetAttr(org, "ИННЮЛ", aJurInn);
        } else {
            FContext.Log.ExtendLast(QStringLiteral(" / ИНН организации"));
            if (!forced) return false;
        }
        if (FChecks.CheckLength(aJurKpp, QStringLiteral("=9"), QString()) &&
            FChecks.CheckValue(aJurKpp, ValueKind::vkKpp, QString())) {
            Out::SetAttr(org, "КПП", aJurKpp);
        } else {
            FContext.Log.ExtendLast(QStringLiteral(" / КПП организации"));
            if (!forced) return false;
        }
    }
    if (!aFizInn.isEmpty()) {
        const TXMLBookOutput::Node person = Out::Child(party, "СведИП");
        if (FChecks.CheckLength(aFizInn, QStringLiteral("=12"), QString()) &&
            FChecks.CheckValue(aFizInn, ValueKind::vkInn, QString())) {
            Out::SetAttr(person, "ИННФЛ", aFizInn);
        } else {
            FContext.Log.ExtendLast(QStringLiteral(" / ИНН физ. лица"));
            if (!forced) return false;
        }
    }
    return true;
}

bool TXMLSalesBook::WriteSvedReg(const QString& aRegNom, const QString& aOKEI,
                                 const QString& aKolTov, const QString& aStoimTov) {
    const TXMLBookOutput::Node line = FOutput->CurrentLine();
    if (line == nullptr) return false;
    TFieldChecks& c = FChecks;
    const bool forced = c.FormWithErrors();
    const TXMLBookOutput::Node reg = Out::AppendChild(line, "СвРегНом");
    const QString regNom =
        CleanText(aRegNom, "Регистрационный номер партии товара, подлежащего прослеживаемости");
    if (c.CheckLength(regNom, QStringLiteral("13-29"), QString())) {
        Out::SetAttr(reg, "РегНомПросл", regNom);
    } else {
        c.Report(c.Prefix() + QStringLiteral(": Неверно указан регистрационный номер на товары "
                                             "(прослеживаемости)!"));
        if (!forced) return false;
    }
    if (c.CheckLength(aOKEI, QStringLiteral("3-4"), QString()) &&
        c.CheckValue(aOKEI, ValueKind::vkDigits, QString())) {
        Out::SetAttr(reg, "ОКЕИ", aOKEI);
    } else {
        c.Report(c.Prefix() + QStringLiteral(": Неверно указан код ОКЕИ!"));
        if (!forced) return false;
    }
    const QString kolSuffix = QStringLiteral(" (ошибка в количестве товаров)");
    if (!aKolTov.isEmpty() && c.CheckNumber(aKolTov, QStringLiteral("10"), kolSuffix) &&
        c.CheckValue(aKolTov, ValueKind::vkInteger, kolSuffix))
        Out::SetAttr(reg, "КолТовПросл", aKolTov);
    const QString stoimSuffix = QStringLiteral(" (ошибка в стоимости товаров)");
    if (!aStoimTov.isEmpty() && c.CheckNumber(aStoimTov, QStringLiteral("17"), stoimSuffix) &&
        c.CheckValue(aStoimTov, ValueKind::vkInteger, stoimSuffix))
        Out::SetAttr(reg, "СтоимТовПросл", aStoimTov);
    return true;
}

}  // namespace orv
