#pragma once
#include <QString>
#include <QStringList>

namespace orv {

// The book kinds. Each is one description in the kind list of src/format (BookFormat.cpp),
// which gives its columns, names, totals, rules and everything else, at the place of its number.
enum class BookKind { PurchaseBook = 0, AdditionalSheet = 1 };

// The exchange format versions the program writes, oldest first. Each is one row of the version
// list in src/format (BookFormat.cpp), at the place of its number.
enum class FormatVersion { v5_08, v5_11, v5_12 };
// The version a new run uses unless told otherwise: the newest, the last row of the list.
inline constexpr FormatVersion kNewestFormat = FormatVersion::v5_12;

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
    // The totals of the original book that the user types for an additional sheet, in the order
    // of the kind's typed totals; a total not given is "0".
    QStringList TypedTotals;
    QString TypedTotal(qsizetype aIndex) const {
        return aIndex < TypedTotals.size() ? TypedTotals[aIndex] : QStringLiteral("0");
    }
    // The exchange format written.
    FormatVersion Format = kNewestFormat;
    // The tax service's own XSD for the last check before saving; empty: the embedded one.
    QString SchemaPath;
};

}  // namespace orv
