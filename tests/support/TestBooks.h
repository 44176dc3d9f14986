#pragma once
#include <QString>

#include "format/ConversionSettings.h"

namespace orv::testbooks {

// The identifier the clean books carry; a file holding one must be named after it.
inline QString FileId(BookKind kind) {
    return kind == BookKind::PurchaseBook ? QStringLiteral(
                                                "NO_NDS.8_7700_7701_7701234560770101001_20240110_"
                                                "3f2504e0-4f89-11d3-9a0c-0305e82c3301")
                                          : QStringLiteral(
                                                "NO_NDS.81_7700_7701_7701234560770101001_20240110_"
                                                "3f2504e0-4f89-11d3-9a0c-0305e82c3301");
}

// A clean book of the shape the converter writes: an organisation seller with a payment
// document, acceptance date, intermediary and traceability details on line 1, and a corrective
// invoice with its correction on line 2 (operation code 06, which needs no seller).
// Tests break it by replacing one piece of text.
inline QString CleanBook(BookKind kind) {
    const bool purchase = kind == BookKind::PurchaseBook;
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        "<Файл ИдФайл=\"%ID%\" ВерсПрог=\"Orvenda, версия 1.5.0.38\" ВерсФорм=\"5.08\">\n"
        "  <Документ Индекс=\"%INDEX%\" НомКорр=\"0\">\n"
        "    <%BOOK% %TOTALS%>\n"
        "      <%LINE% НомерПор=\"1\" НомСчФПрод=\"123\" ДатаСчФПрод=\"05.04.2021\" ОКВ=\"643\" "
        "СтоимПокупВ=\"1200.6\" %TAX%=\"200.1\">\n"
        "        <КодВидОпер>01</КодВидОпер>\n"
        "        <ДокПдтвУпл НомДокПдтвУпл=\"15\" ДатаДокПдтвУпл=\"01.02.2021\"/>\n"
        "        <ДатаУчТов>06.04.2021</ДатаУчТов>\n"
        "        <СвПрод>\n"
        "          <СведЮЛ ИННЮЛ=\"7701234560\" КПП=\"770101001\"/>\n"
        "        </СвПрод>\n"
        "        <СвПос>\n"
        "          <СведИП ИННФЛ=\"500100732259\"/>\n"
        "        </СвПос>\n"
        "        <СвРегНом РегНомПросл=\"10702020/060520/0013422/1\" ОКЕИ=\"796\" "
        "КолТовПросл=\"5\" СтоимТовПросл=\"1000\"/>\n"
        "      </%LINE%>\n"
        "      <%LINE% НомерПор=\"2\" НомСчФПрод=\"124\" ДатаСчФПрод=\"29.02.2024\" "
        "НомКСчФПрод=\"7\" ДатаКСчФПрод=\"01.03.2024\" НомИспрКСчФ=\"1\" "
        "ДатаИспрКСчФ=\"02.03.2024\" "
        "СтоимПокупВ=\"600\" %TAX%=\"100.2\">\n"
        "        <КодВидОпер>06</КодВидОпер>\n"
        "      </%LINE%>\n"
        "    </%BOOK%>\n"
        "  </Документ>\n"
        "</Файл>\n");
    xml.replace(QStringLiteral("%ID%"), FileId(kind));
    xml.replace(QStringLiteral("%INDEX%"),
                purchase ? QStringLiteral("0000080") : QStringLiteral("0000081"));
    xml.replace(QStringLiteral("%BOOK%"),
                purchase ? QStringLiteral("КнигаПокуп") : QStringLiteral("КнигаПокупДЛ"));
    xml.replace(QStringLiteral("%TOTALS%"),
                purchase ? QStringLiteral("СумНДСВсКПк=\"300.3\"")
                         : QStringLiteral("СумНДСИтКПк=\"1000\" СумНДСИтП1Р8=\"1300.3\""));
    xml.replace(QStringLiteral("%LINE%"),
                purchase ? QStringLiteral("КнПокСтр") : QStringLiteral("КнПокДЛСтр"));
    xml.replace(QStringLiteral("%TAX%"),
                purchase ? QStringLiteral("СумНДСВыч") : QStringLiteral("СумНДС"));
    return xml;
}

}  // namespace orv::testbooks
