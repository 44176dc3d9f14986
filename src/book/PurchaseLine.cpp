// The purchase book's line (sections 8 and 8.1): the steps of its columns that data cannot say,
// one book column (or a pair) each, with its parties, payment documents, acceptance dates and
// traceability details.
#include <optional>

#include "book/BookWriter.h"
#include "common/Digits.h"
#include "common/Trim.h"

namespace orv {

namespace {

using I = FieldId;

// Number and date of a cell that holds both, split at the divider.
struct NumberDate {
    QString Number, Date;
};

NumberDate SplitNumberDate(const QString& aCell, const QString& aDivider) {
    TTextParts parts = PartsAround(aCell, aDivider, false);
    return {std::move(parts.Before), ExpandYear(parts.After)};
}

// The INN/KPP cell of a party: "/" or ";" between INN and KPP; 12 characters before it make
// an individual.
struct PartyIds {
    QString JurInn, JurKpp, FizInn;
};

bool SplitParty(const QString& aCell, PartyIds* aIds) {
    if (Trimmed(aCell).size() < 2) return false;
    const QString separator =
        aCell.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral(";");
    TTextParts parts = PartsAround(aCell, separator, true);
    if (parts.Before.size() == 12)
        *aIds = {QString(), QString(), std::move(parts.Before)};
    else
        *aIds = {std::move(parts.Before), std::move(parts.After), QString()};
    return true;
}

// The fields of one party, as the format names them.
struct PartyFields {
    FieldId Party, Organisation, Inn, Kpp, Person, PersonInn;
};
constexpr PartyFields kSeller{I::fiSeller,       I::fiSellerOrganisation, I::fiSellerInn,
                              I::fiSellerKpp,    I::fiSellerPerson,       I::fiSellerPersonInn};
constexpr PartyFields kAgent{I::fiAgent,       I::fiAgentOrganisation, I::fiAgentInn,
                             I::fiAgentKpp,    I::fiAgentPerson,       I::fiAgentPersonInn};

class TPurchaseLine : public TLineSteps {
public:
    explicit TPurchaseLine(TBookWriter& aBook)
        : B(aBook),
          C(aBook.Checks()),
          F(aBook.Format()),
          FDivider(aBook.Context().Divider),
          FPartyNeeded(F.Rules().Parties.size()),
          FPartyGiven(F.Rules().Parties.size()) {}

    void Write(const TLineCells& aCells) override {
        std::fill(FPartyNeeded.begin(), FPartyNeeded.end(), false);
        std::fill(FPartyGiven.begin(), FPartyGiven.end(), false);
        for (int n = 3; n <= 6; ++n) {
            NumberDate parts = SplitNumberDate(aCells(n), FDivider);
            FText[n - 3][0] = std::move(parts.Number);
            FText[n - 3][1] = std::move(parts.Date);
        }
        WriteSellerInvoice();
        WriteInvoiceCorrection();
        WriteCorrectiveInvoice();
        WriteCorrectiveCorrection();
        WriteCurrency(aCells(F.Field(I::fiCurrency).Column));
        WriteAmounts(aCells(F.Field(I::fiCost).Column), aCells(F.Field(I::fiTax).Column));
        WriteOperationCodes(aCells(F.Field(I::fiOperationCode).Column));
        WritePayDocs(aCells(F.Field(I::fiPaymentDoc).Column));
        WriteShipmentInvoice(aCells(F.Field(I::fiShipmentInvoiceNo).Column));
        WriteAcceptanceDates(aCells(F.Field(I::fiAcceptanceDate).Column));
    }

    void WriteParts(const TLineCells& aCells) override {
        PartyIds party;
        if (SplitParty(aCells(F.Field(I::fiSeller).Column), &party)) WriteParty(kSeller, party);
        if (SplitParty(aCells(F.Field(I::fiAgent).Column), &party)) WriteParty(kAgent, party);
        if (!Trimmed(aCells(F.Field(I::fiTraceability).Column)).isEmpty())
            WriteTraceability(aCells);
    }

    // A party the line's operation codes require and the line does not name.
    void End() override {
        const std::vector<TPartyForCodes>& rules = F.Rules().Parties;
        for (size_t r = 0; r < rules.size(); ++r) {
            if (!FPartyNeeded[r] || FPartyGiven[r] || !B.HasLine()) continue;
            const int column = F.Field(rules[r].Party).Column;
            const TBookColumn* c = F.Description->Column(column);
            C.Report({column, F.Field(I::fiOperationCode).Column}, QString(),
                     C.Prefix() +
                         QStringLiteral(": Для указанного кода вида операции должны быть "
                                        "заполнены ") +
                         QString::fromUtf8(c != nullptr ? c->Full : "") +
                         QStringLiteral(" (графа %1)!").arg(column));
            B.Reject();
        }
    }

private:
    // The texts of columns 3 to 6 split into number [0] and date [1].
    const QString& Text(I aField) const {
        switch (aField) {
            case I::fiSellerInvoiceNo: return FText[0][0];
            case I::fiSellerInvoiceDate: return FText[0][1];
            case I::fiInvoiceCorrectionNo: return FText[1][0];
            case I::fiInvoiceCorrectionDate: return FText[1][1];
            case I::fiCorrectiveInvoiceNo: return FText[2][0];
            case I::fiCorrectiveInvoiceDate: return FText[2][1];
            case I::fiCorrectiveCorrectionNo: return FText[3][0];
            case I::fiCorrectiveCorrectionDate: return FText[3][1];
            default: return FEmpty;
        }
    }

    // A pair of fields given together or not at all: said at the first's column, with the text
    // given (the first's, or the second's when the first is empty).
    void CheckTogether(const TFieldPair& aPair) {
        const QString& first = Text(aPair.First);
        const QString& second = Text(aPair.Second);
        if (first.isEmpty() == second.isEmpty()) return;
        C.Report(F.Field(aPair.First), first.isEmpty() ? second : first,
                 C.Prefix() + QStringLiteral(": Поля \"") + FieldTitle(F.Field(aPair.First)) +
                     QStringLiteral("\" и \"") + FieldTitle(F.Field(aPair.Second)) +
                     QStringLiteral("\" должны быть оба заполнены или оба не заполнены!"));
        B.Reject();
    }

    // A field required once any of its rule's fields is given.
    void CheckRequired(const TRequiredWhen& aRule) {
        const QString& text = Text(aRule.Required);
        if (!text.isEmpty()) return;
        bool any = false;
        for (I other : aRule.AnyOf) any = any || !Text(other).isEmpty();
        if (!any) return;
        const TField& field = F.Field(aRule.Required);
        C.Report(field, text,
                 C.Prefix() + QStringLiteral(": Поле \"") + FieldTitle(field) +
                     QStringLiteral("\" должно быть заполнено!"));
        B.Reject();
    }

    // Column 3: the seller's invoice number (required) and date.
    void WriteSellerInvoice() {
        const TField& no = F.Field(I::fiSellerInvoiceNo);
        const TField& date = F.Field(I::fiSellerInvoiceDate);
        const QString& text = Text(I::fiSellerInvoiceNo);
        const QString number = B.CleanText(no, text);
        if (C.CheckLength(no, number)) {
            B.SetLineAttr(no, number);
        } else {
            C.Explain(no, text,
                      C.Prefix() + QStringLiteral(": Поле \"") + FieldTitle(no) +
                          QStringLiteral("\"!"));
            B.Reject();
        }
        const QString& day = Text(I::fiSellerInvoiceDate);
        if (!Trimmed(day).isEmpty() && C.CheckDate(date, day)) B.SetLineAttr(date, day);
    }

    // Column 4: number and date of the invoice's correction come together.
    void WriteInvoiceCorrection() {
        const TField& no = F.Field(I::fiInvoiceCorrectionNo);
        const TField& date = F.Field(I::fiInvoiceCorrectionDate);
        if (const TFieldPair* pair = F.Rules().TogetherWith(no.Id)) CheckTogether(*pair);
        const QString& number = Text(no.Id);
        const QString& day = Text(date.Id);
        if (!number.isEmpty() && C.CheckNumber(no, number) && C.CheckValue(no, number))
            B.SetLineAmount(no, number);
        if (!day.isEmpty() && C.CheckDate(date, day)) B.SetLineAttr(date, day);
    }

    // Column 5: the corrective invoice; its number and date are needed once any of its fields
    // (or of its correction, column 6) is filled.
    void WriteCorrectiveInvoice() {
        const TField& no = F.Field(I::fiCorrectiveInvoiceNo);
        const TField& date = F.Field(I::fiCorrectiveInvoiceDate);
        if (const TRequiredWhen* rule = F.Rules().RequiredOf(no.Id)) CheckRequired(*rule);
        const QString number = B.CleanText(no, Text(no.Id));
        if (!number.isEmpty() && C.CheckLength(no, number)) B.SetLineAttr(no, number);
        if (const TRequiredWhen* rule = F.Rules().RequiredOf(date.Id)) CheckRequired(*rule);
        const QString& day = Text(date.Id);
        if (!day.isEmpty() && C.CheckDate(date, day)) B.SetLineAttr(date, day);
    }

    // Column 6: the correction of the corrective invoice, number and date together, the number
    // an integer of at least 1. A number that is no integer is a problem of its line, as in
    // column 4: one cell's fault never ends the run.
    void WriteCorrectiveCorrection() {
        const TField& no = F.Field(I::fiCorrectiveCorrectionNo);
        const TField& date = F.Field(I::fiCorrectiveCorrectionDate);
        if (const TFieldPair* pair = F.Rules().TogetherWith(no.Id)) CheckTogether(*pair);
        const QString& text = Text(no.Id);
        const std::optional<int> number =
            text.isEmpty() ? std::nullopt : IntegerOf(Trimmed(text));
        if (number && *number < 1) {
            C.Report(no, text,
                     C.Prefix() + QStringLiteral(": Значение поля \"") + FieldTitle(no) +
                         QStringLiteral("\" должно быть больше или равно 1!"));
            B.Reject();
        }
        // A text read as an integer has been judged above; its form is not said again.
        if (!text.isEmpty() && C.CheckNumber(no, text) && (number || C.CheckValue(no, text)))
            B.SetLineAmount(no, text);
        const QString& day = Text(date.Id);
        if (!day.isEmpty() && C.CheckDate(date, day)) B.SetLineAttr(date, day);
    }

    // Column 13: the currency code; the cell may carry the currency's name besides the code.
    void WriteCurrency(const QString& aCell) {
        const TField& field = F.Field(I::fiCurrency);
        QString currency = aCell;
        if (aCell.size() > 3 && DigitsOnly(aCell).size() == 3 &&
            B.Context().Settings.CurrencyCodeWithName)
            currency = DigitsOnly(aCell);
        if (!currency.isEmpty() && C.CheckLength(field, currency) &&
            C.CheckValue(field, currency))
            B.SetLineAttr(field, currency);
    }

    // Columns 14 and 15: the cost of the purchase and its tax, both required.
    void WriteAmounts(const QString& aCost, const QString& aTax) {
        const TField& cost = F.Field(I::fiCost);
        const TField& tax = F.Field(I::fiTax);
        if (!aCost.isEmpty() && C.CheckNumber(cost, aCost) && C.CheckValue(cost, aCost)) {
            B.SetLineAmount(cost, aCost);
        } else {
            // A cost that failed its check was counted there: the line only explains it.
            const QString message =
                C.Prefix() + QStringLiteral(": Не указана (или неверно указана) стоимость покупки!");
            aCost.isEmpty() ? C.Report(cost, aCost, message) : C.Explain(cost, aCost, message);
            B.Reject();
        }
        if (!aTax.isEmpty() && C.CheckNumber(tax, aTax) && C.CheckValue(tax, aTax)) {
            B.SetLineAmount(tax, aTax);
        } else {
            const QString message =
                C.Prefix() + QStringLiteral(": Не указана (или неверно указана) сумма НДС!");
            aTax.isEmpty() ? C.Report(tax, aTax, message) : C.Explain(tax, aTax, message);
            B.Reject();
        }
    }

    // Column 2: the operation codes, at least one; a wrong code is not written but does not end
    // the line.
    void WriteOperationCodes(const QString& aCell) {
        const TField& field = F.Field(I::fiOperationCode);
        // The message is made only for a line that has the problem: this runs for every line.
        auto missing = [this] {
            return C.Prefix() + QStringLiteral(": Код вида операции должен быть заполнен!");
        };
        if (aCell.isEmpty()) {
            C.Report(field, aCell, missing());
            B.Reject();
        }
        const std::vector<TPartyForCodes>& parties = F.Rules().Parties;
        bool anyCode = false;
        for (const QString& item : SplitDelimitedList(aCell)) {
            const QString trimmed = Trimmed(item);
            if (trimmed.isEmpty()) continue;
            anyCode = true;
            const QString code = PadOperationCode(trimmed);
            // Its length is said without the field's suffix, its characters with it.
            if (C.CheckLength(field, code, &FEmpty) && C.CheckValue(field, code)) {
                B.AppendLineText(field, code);
                for (size_t r = 0; r < parties.size(); ++r)
                    if (F.NeedsParty(parties[r], code)) FPartyNeeded[r] = true;
            }
        }
        // A cell of separators only names no code: the line must have one.
        if (!anyCode && !aCell.isEmpty()) {
            C.Report(field, aCell, missing());
            B.Reject();
        }
    }

    // Column 7: the payment documents, "number divider date" each.
    void WritePayDocs(const QString& aCell) {
        if (Trimmed(aCell).isEmpty()) return;
        for (const QString& item : SplitPaymentItems(aCell, FDivider)) {
            if (Trimmed(item).isEmpty()) continue;
            const TTextParts parts = PartsAround(item, FDivider, false);
            WritePayDoc(Trimmed(parts.Before), Trimmed(ExpandYear(parts.After)));
            if (C.ErrCount() > kErrorLimit && !C.FormWithErrors()) break;
        }
    }

    bool WritePayDoc(const QString& aNumber, const QString& aDate) {
        if (!B.HasLine()) return false;
        const TField& no = F.Field(I::fiPaymentDocNo);
        const TField& date = F.Field(I::fiPaymentDocDate);
        B.OpenLineChild(F.Field(I::fiPaymentDoc));
        const QString number = B.CleanText(no, aNumber);
        if (!C.CheckLength(no, number)) {
            C.Extend(QStringLiteral(". Поле \"") + FieldTitle(no) +
                         QStringLiteral("\" должно быть заполнено!"),
                     1);
            return false;
        }
        B.SetChildAttr(no, number);
        if (!C.CheckDate(date, aDate)) {
            // The date's message ends with its own full stop.
            C.Extend(QStringLiteral(" Поле \"") + FieldTitle(date) +
                     QStringLiteral("\" заполнено не корректно!"));
            return false;
        }
        B.SetChildAttr(date, aDate);
        return true;
    }

    // Column 8: the acceptance dates; a wrong date is not written but does not end the line.
    void WriteAcceptanceDates(const QString& aCell) {
        const TField& field = F.Field(I::fiAcceptanceDate);
        for (const QString& item : SplitDelimitedList(aCell)) {
            if (Trimmed(item).isEmpty()) continue;
            if (C.CheckDate(field, ExpandYear(item)))
                B.AppendLineText(field, ExpandYear(Trimmed(item)));
        }
    }

    // Column 7а: number and date of the invoice issued on shipment against an advance, split at
    // the divider; an error while the format has no place for it.
    void WriteShipmentInvoice(const QString& aCell) {
        if (Trimmed(aCell).isEmpty()) return;
        const TField& no = F.Field(I::fiShipmentInvoiceNo);
        const TField& date = F.Field(I::fiShipmentInvoiceDate);
        if (no.Xml == nullptr || date.Xml == nullptr) {
            // Nothing of the book is dropped silently: a value the format has no place for is
            // an error of its line (the line is written without it in forced output).
            C.Report(no, aCell,
                     C.Prefix() + QStringLiteral(": Графа ") +
                         F.Description->ColumnLabel(no.Column) + QStringLiteral(" (\"") + aCell +
                         QStringLiteral("\") не предусмотрена форматом ") +
                         QString::fromLatin1(F.VersionText) +
                         QStringLiteral(": ее значение не может быть записано в файл!"));
            B.Reject();
            return;
        }
        const TTextParts parts = PartsAround(aCell, FDivider, false);
        const QString number = B.CleanText(no, parts.Before);
        const QString day = ExpandYear(parts.After);
        if (C.CheckLength(no, number))
            B.SetLineAttr(no, number);
        else
            B.Reject();
        if (C.CheckDate(date, day))
            B.SetLineAttr(date, day);
        else
            B.Reject();
    }

    // A party's values are all checked; after a failure (unless forced) nothing more of the
    // line is written. A failed value's message ends with the field's suffix, which names the
    // party and its column.
    void WriteParty(const PartyFields& aParty, const PartyIds& aIds) {
        if (!B.HasLine()) return;
        const std::vector<TPartyForCodes>& rules = F.Rules().Parties;
        for (size_t r = 0; r < rules.size(); ++r)
            if (rules[r].Party == aParty.Party) FPartyGiven[r] = true;
        B.OpenLineChild(F.Field(aParty.Party));
        if (!aIds.JurInn.isEmpty() || !aIds.JurKpp.isEmpty()) {
            B.OpenNested(F.Field(aParty.Organisation));
            WritePartyValue(F.Field(aParty.Inn), aIds.JurInn);
            WritePartyValue(F.Field(aParty.Kpp), aIds.JurKpp);
        }
        if (!aIds.FizInn.isEmpty()) {
            B.OpenNested(F.Field(aParty.Person));
            WritePartyValue(F.Field(aParty.PersonInn), aIds.FizInn);
        }
    }

    void WritePartyValue(const TField& aField, const QString& aText) {
        if (C.CheckLength(aField, aText) && C.CheckValue(aField, aText))
            B.SetChildAttr(aField, aText);
        else
            B.Reject();
    }

    // Columns 16 to 19: the traceability details ("СвРегНом").
    void WriteTraceability(const TLineCells& aCells) {
        if (!B.HasLine()) return;
        const TField& regField = F.Field(I::fiRegNumber);
        const TField& unit = F.Field(I::fiUnitCode);
        const TField& quantity = F.Field(I::fiQuantity);
        const TField& cost = F.Field(I::fiTraceCost);
        const QString& regText = aCells(regField.Column);
        const QString& unitText = aCells(unit.Column);
        const QString& quantityText = aCells(quantity.Column);
        const QString& costText = aCells(cost.Column);
        B.OpenLineChild(F.Field(I::fiTraceability));
        const QString regNo = B.CleanText(regField, regText);
        if (C.CheckLength(regField, regNo)) {
            B.SetChildAttr(regField, regNo);
        } else {
            // The failed length check counted the error; this line names the field.
            C.Explain(regField, regText,
                      C.Prefix() + QStringLiteral(": Неверно указан регистрационный номер на "
                                                  "товары (прослеживаемости)!"));
            B.Reject();
        }
        if (C.CheckLength(unit, unitText) && C.CheckValue(unit, unitText)) {
            B.SetChildAttr(unit, unitText);
        } else {
            C.Explain(unit, unitText, C.Prefix() + QStringLiteral(": Неверно указан код ОКЕИ!"));
            B.Reject();
        }
        if (!quantityText.isEmpty() && C.CheckNumber(quantity, quantityText) &&
            C.CheckValue(quantity, quantityText))
            B.SetChildAttr(quantity, quantityText);
        if (!costText.isEmpty() && C.CheckNumber(cost, costText) && C.CheckValue(cost, costText))
            B.SetChildAttr(cost, costText);
    }

    TBookWriter& B;
    TFieldChecks& C;
    const TBookFormat& F;
    const QString FDivider;
    QString FText[4][2];  // columns 3 to 6: number, date
    const QString FEmpty;
    std::vector<bool> FPartyNeeded, FPartyGiven;  // by the kind's party rule
};

}  // namespace

std::unique_ptr<TLineSteps> MakeLineSteps(TBookWriter& aWriter) {
    switch (aWriter.Format().Description->Steps) {
        case LineSteps::lsPurchase:
            return std::make_unique<TPurchaseLine>(aWriter);
    }
    return nullptr;
}

}  // namespace orv
