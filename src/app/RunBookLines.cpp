#include "app/RunBookLines.h"

#include "book/FieldChecks.h"
#include "book/XMLSalesBook.h"
#include "common/Trim.h"
#include "input/EventPump.h"

namespace orv {

namespace {

// Number and date of a cell that holds both, split at the divider.
struct NumberDate {
    QString Number, Date;
};

NumberDate SplitNumberDate(const QString& aCell, const QString& aDivider) {
    return {PartBefore(aCell, aDivider, false), ExpandYear(PartAfter(aCell, aDivider))};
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
    const QString first = PartBefore(aCell, separator, true);
    if (first.size() == 12)
        *aIds = {QString(), QString(), first};
    else
        *aIds = {first, PartAfter(aCell, separator), QString()};
    return true;
}

}  // namespace

void WriteBookLines(TXMLSalesBook& aBook, const ColumnTable& aTable,
                    const ConversionSettings& aSettings, const QString& aDivider, CheckLog& aLog,
                    Progress& aBar) {
    // Book column n (1..19) of the line being written, copied out of the table once per line
    // into strings used line after line: their buffers are kept, so the copies cost no
    // allocation once the longest texts have been met.
    QString texts[19];
    auto cell = [&texts](int n) -> const QString& { return texts[n - 1]; };
    const int lines = int(aTable[0].StrValues.size());
    const int dataType = int(aSettings.Kind);
    EventPump events(aBar);
    auto limitReached = [&] {
        if (aBook.ErrCount() <= kErrorLimit || aBook.FormWithErrors()) return false;
        aLog.Append(QString::fromUtf8(
            "Достигнуто максимально допустимое во время формирования количество ошибок: 300."));
        return true;
    };

    for (int i = 0; i < lines; ++i) {
        for (size_t n = 0; n < aTable.size(); ++n) aTable[n].StrValues.copyTo(i, texts[n]);
        NumberDate parts[4];
        for (int n = 3; n <= 6; ++n) parts[n - 3] = SplitNumberDate(cell(n), aDivider);
        aBook.Checks().SetLine(i, cell(1));
        bool written = false;
        try {
            written = aBook.WriteInvoice(cell(1), parts[0].Number, parts[0].Date, parts[1].Number,
                                         parts[1].Date, parts[2].Number, parts[2].Date,
                                         parts[3].Number, parts[3].Date, cell(13), cell(14),
                                         cell(15), cell(2), cell(8), cell(7), dataType);
        } catch (const EConvertError& e) {
            throw EConvertError(QString::fromUtf8("№%1: %2 (графа 6, номер исправления "
                                                  "корректировочного счета-фактуры)")
                                    .arg(cell(1), e.Message()));
        }
        // A line the writer rejected is checked to its end as well: its parties and
        // traceability details are checked (not written), so one run lists all its problems.
        if (!aBook.LineStarted()) continue;
        if (limitReached()) break;

        PartyIds party;
        if (SplitParty(cell(10), &party))
            aBook.WriteSeller(party.JurInn, party.JurKpp, party.FizInn);
        if (SplitParty(cell(12), &party))
            aBook.WriteAgent(party.JurInn, party.JurKpp, party.FizInn);
        if (!Trimmed(cell(16)).isEmpty())
            aBook.WriteSvedReg(cell(16), cell(17), cell(18), cell(19));
        aBook.EndLine();
        if (limitReached()) break;

        // The bar moves with the lines written.
        if (written && (i % 10 == 0 || i == lines - 1)) {
            aBar.SetPosition(i + 1);
            events.Run();
        }
    }

    aBook.Checks().SetLine(-1, QString());
    const QString total =
        aBook.CalcTotalTax(aTable[14].StrValues, aSettings.AdditionalSheetTotalTax);
    aBook.WriteSummary(total, aSettings.AdditionalSheetTotalTax, dataType);
}

}  // namespace orv
