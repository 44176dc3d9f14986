/*
 * Builds the fixed Russian conventions that the formatters take as an explicit argument:
 * separators, date and time patterns, month and day names, and the currency sign and layout.
 */
#include "common/RegionalSettings.h"

namespace orv {

RegionalSettings RegionalSettings::Russian() {
    RegionalSettings r;
    r.DecimalSeparator = QChar(',');
    // Thousands are grouped with a no-break space (U+00A0), not a plain space.
    r.ThousandSeparator = QChar(0x00A0);
    r.DateSeparator = QChar('.');
    r.TimeSeparator = QChar(':');
    r.ListSeparator = QChar(';');
    r.ShortDateFormat = "dd.MM.yyyy";
    r.LongDateFormat = QString::fromUtf8("d MMMM yyyy 'г.'");
    r.ShortTimeFormat = "H:mm";
    r.LongTimeFormat = "H:mm:ss";
    // Month names run January first and day names Sunday first, the order the header's arrays
    // expect; the loops below convert them from UTF-8.
    const char* shortMonths[12] = {"янв", "фев", "мар", "апр", "май", "июн",
                                   "июл", "авг", "сен", "окт", "ноя", "дек"};
    const char* longMonths[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                  "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    const char* shortDays[7] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    const char* longDays[7] = {"воскресенье", "понедельник", "вторник", "среда",
                               "четверг",     "пятница",     "суббота"};
    for (int i = 0; i < 12; ++i) {
        r.ShortMonthNames[i] = QString::fromUtf8(shortMonths[i]);
        r.LongMonthNames[i] = QString::fromUtf8(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        r.ShortDayNames[i] = QString::fromUtf8(shortDays[i]);
        r.LongDayNames[i] = QString::fromUtf8(longDays[i]);
    }
    // The AM and PM strings are empty because the time patterns use the 24-hour H, so a 't' in a
    // pattern adds nothing.
    r.TimeAMString = "";
    r.TimePMString = "";
    r.CurrencyString = QString::fromUtf8("₽");
    r.CurrencyFormat = 3;  // "1 ₽"
    r.NegCurrFormat = 8;   // "-1 ₽"
    r.CurrencyDecimals = 2;
    return r;
}

}  // namespace orv
