#pragma once
#include <QString>

namespace orv {

// Index of the window's book-kind list; passed to the writer as aDataType.
enum class BookKind { PurchaseBook = 0, AdditionalSheet = 1 };

// How INN and KPP of the parties stand in the workbook.
enum class PartyIdLayout {
    Combined1C,       // INN and KPP in one cell separated by "/" (read with automation semantics)
    SeparateColumns,  // INN and KPP in neighbouring columns under one header, joined by ";"
};

// What the commands read from the main window, with the window's defaults.
struct ConversionSettings {
    QString CompanyName;
    QString CompanyInn;               // up to 12 characters
    QString CompanyKpp;               // up to 9 characters
    QString MriCode;                  // up to 4 characters
    QString IfnsCode;                 // up to 4 characters
    QString CorrectionNumber = "0";   // up to 3 characters, digits
    bool LastActual = false;
    QString SourcePath;
    QString DestinationFolder;
    BookKind Kind = BookKind::PurchaseBook;
    PartyIdLayout Layout = PartyIdLayout::SeparateColumns;
    QString NumberDateDivider = QString::fromUtf8("от");  // up to 30 characters
    bool CurrencyCodeWithName = false;
    QString AdditionalSheetTotalTax = "0";  // up to 12 characters
};

}  // namespace orv
