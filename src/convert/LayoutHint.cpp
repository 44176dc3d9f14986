// A book read in one party layout that was written in the other fails on nearly every line
// with messages that do not name the cause; one line of the log names it and the setting.
#include "convert/LayoutHint.h"

#include "book/FieldChecks.h"
#include "common/Trim.h"

namespace orv {

QString LayoutCaption(PartyIdLayout aLayout) {
    return aLayout == PartyIdLayout::Combined1C
               ? QString::fromUtf8("Номер и дата в разных ячейках (1С)")
               : QString::fromUtf8("Номер и дата в одной ячейке");
}

QString WindowLayoutChoice(PartyIdLayout aLayout) {
    return QString::fromUtf8("выберите в \"Формат данных\" вариант \"%1\"")
        .arg(LayoutCaption(aLayout));
}

PartyIdLayout LayoutTheBookLooksLike(const ColumnTable& aTable,
                                     const ConversionSettings& aSettings) {
    const PartyIdLayout chosen = aSettings.Layout;
    const bool oneC = chosen == PartyIdLayout::Combined1C;
    const PartyIdLayout other = oneC ? PartyIdLayout::SeparateColumns : PartyIdLayout::Combined1C;
    // The divider of the chosen layout, and the one the other layout would split at.
    const QString chosenDivider = divider(aSettings, UsesAutomation(aSettings));
    ConversionSettings otherSettings = aSettings;
    otherSettings.Layout = other;
    const QString otherDivider = divider(otherSettings, UsesAutomation(otherSettings));
    if (chosenDivider.compare(otherDivider, Qt::CaseInsensitive) == 0) return chosen;

    const TKindDescription& kind = KindDescription(aSettings.Kind);
    const TextList& invoices = aTable.Column(kind.NumberDateColumn).StrValues;
    int fits = 0, misfits = 0;
    QString cell;
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        invoices.copyTo(i, cell);
        if (cell.contains(chosenDivider, Qt::CaseInsensitive))
            ++fits;
        else if (cell.contains(otherDivider, Qt::CaseInsensitive))
            ++misfits;
    }
    if (fits + misfits > 0) return misfits > fits ? other : chosen;

    // No line tells: the 1C layout's header spans the invoice's number and date, the general
    // one's a party's INN and KPP.
    const bool invoiceSpans = aTable.Column(kind.NumberDateColumn).Columns.size() > 1;
    const bool sellerSpans = aTable.Column(kind.PartyColumns.front()).Columns.size() > 1;
    if (invoiceSpans == sellerSpans) return chosen;
    const bool headerLooks1C = invoiceSpans;
    return headerLooks1C != oneC ? other : chosen;
}

QString LayoutHint(const ColumnTable& aTable, const ConversionSettings& aSettings,
                   const LayoutChoiceText& aChoice) {
    const PartyIdLayout looks = LayoutTheBookLooksLike(aTable, aSettings);
    if (looks == aSettings.Layout) return QString();
    const QString choice = aChoice ? aChoice(looks) : WindowLayoutChoice(looks);
    // The divider the general layout splits the number and the date at.
    ConversionSettings general = aSettings;
    general.Layout = PartyIdLayout::SeparateColumns;
    const QString generalDivider = divider(general, UsesAutomation(general));
    if (looks == PartyIdLayout::Combined1C)
        return QString::fromUtf8(
                   "Похоже, книга в формате 1С (номер и дата документа в двух соседних ячейках, "
                   "а не через \"%1\"): %2.")
            .arg(generalDivider, choice);
    return QString::fromUtf8(
               "Похоже, книга в общем формате (номер и дата документа в одной ячейке через "
               "\"%1\"): %2.")
        .arg(generalDivider, choice);
}

}  // namespace orv
