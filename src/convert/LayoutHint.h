#pragma once
#include <QString>
#include <functional>

#include "format/ConversionSettings.h"
#include "input/ColumnTable.h"

namespace orv {

// How a front end tells the user to choose a layout ("выберите в \"Формат данных\" вариант
// \"Номер и дата в разных ячейках (1С)\"", "укажите --layout 1c").
using LayoutChoiceText = std::function<QString(PartyIdLayout)>;

// The name of a layout as the window's choice shows it: "Номер и дата в разных ячейках (1С)",
// "Номер и дата в одной ячейке".
QString LayoutCaption(PartyIdLayout aLayout);

// The window's words for choosing a layout.
QString WindowLayoutChoice(PartyIdLayout aLayout);

// The layout a book read into the table looks like when it is not the chosen one, else the
// chosen one. The seller's invoice (column 3) decides line by line: its number and date split
// at the effective divider fit the chosen layout; a cell that holds the other layout's divider
// instead ("26898;30.03.2021", two sheet cells of the 1C layout, or "26898 от 30.03.2021" read in
// the 1C layout) fits the other. When no line decides, the header does: the 1C layout keeps the
// invoice's number and date in two sheet columns and a party's INN/KPP in one.
PartyIdLayout LayoutTheBookLooksLike(const ColumnTable& aTable,
                                     const ConversionSettings& aSettings);

// One log line when the book looks like the other layout: what was seen and the choice to make
// (aChoice, or the window's words when empty). Empty when the book fits the chosen layout.
QString LayoutHint(const ColumnTable& aTable, const ConversionSettings& aSettings,
                   const LayoutChoiceText& aChoice = {});

}  // namespace orv
