#pragma once
#include <QString>
#include <array>

namespace orv {

// The user's regional number, date, time and currency conventions. Passed to the formatters
// explicitly; nothing reads them from globals.
struct RegionalSettings {
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar ListSeparator;
    QString ShortDateFormat;  // e.g. "dd.MM.yyyy"
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;   // e.g. "H:mm:ss"
    std::array<QString, 12> ShortMonthNames;  // January first
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;     // Sunday first
    std::array<QString, 7> LongDayNames;
    QString TimeAMString;
    QString TimePMString;
    QString CurrencyString;
    int CurrencyFormat = 0;     // 0..3
    int NegCurrFormat = 0;      // 0..15
    int CurrencyDecimals = 2;

    // The Russian conventions of the systems the program is made for.
    static RegionalSettings Russian();
};

}  // namespace orv
