#pragma once
#include <QString>
#include <vector>

#include "format/ConversionSettings.h"

namespace orv {

// The purchase book's columns and the tax service's exchange formats, as data: one row per book
// kind and format version, each with the table of its fields. The writer, the checks, the
// schema messages, the report, the window and the command line read them from here.

// A column of the paper purchase book: 1 to 19, and 7а (from 2026), which stands between 7 and 8.
// Columns are named by their id everywhere (column tables, problem records, the report); 7а has
// the id after 19.
inline constexpr int kColumn7a = 20;
inline constexpr int kColumnIds = 20;  // ids 1..kColumnIds

struct TBookColumn {
    int Id;
    const char* Header;  // the text of its cell in the book's numbered header row
    const char* Latin;   // another spelling of the header accepted as well, or nullptr
    const char* Short;   // the book page's caption
    const char* Full;    // the form's title of the column
    int Chars;           // width on the book page, in average characters
    bool Optional;       // a book may leave it out (older forms have no such column)
};

// The columns in the order of the book: 1..7, 7а, 8..19.
const std::vector<TBookColumn>& BookColumns();
// The column of an id (1..kColumnIds); column 1 for an id out of range.
const TBookColumn& BookColumn(int aId);
// The column's label as the book numbers it: "15", "7а".
QString ColumnLabel(int aId);

// The dates a field of the book may hold (the schemas' date type).
struct TYearRange {
    int First;
    int Last;
};
inline constexpr TYearRange kBookYears{1900, 2099};

// Where a field goes in a book line element.
enum class FieldPlace {
    fpNone,        // the format has no place for it
    fpLineAttr,    // an attribute of the line element
    fpLineText,    // a child element of the line holding the text
    fpChild,       // a child element of the line (holding the attributes of its own fields)
    fpChildAttr,   // an attribute of the child element named Parent
    fpNestedElem,  // a child element of the child element named Parent
};

// What a field's value is, beyond its length.
enum class FieldForm {
    ffText,
    ffDate,
    ffAmount,           // rubles and kopecks
    ffPositiveInteger,  // line and correction numbers
    ffInteger,
    ffDigits,  // codes
    ffInn,
    ffKpp,
    ffNone,  // an element of other fields
};

// The fields of a book line and of its parts, one per XML item (a column may give several).
enum class FieldId {
    fiLineNumber,
    fiOperationCode,
    fiSellerInvoiceNo,
    fiSellerInvoiceDate,
    fiInvoiceCorrectionNo,
    fiInvoiceCorrectionDate,
    fiCorrectiveInvoiceNo,
    fiCorrectiveInvoiceDate,
    fiCorrectiveCorrectionNo,
    fiCorrectiveCorrectionDate,
    fiPaymentDoc,
    fiPaymentDocNo,
    fiPaymentDocDate,
    fiShipmentInvoiceNo,    // column 7а
    fiShipmentInvoiceDate,  // column 7а
    fiAcceptanceDate,
    fiSeller,
    fiAgent,
    fiOrganisation,
    fiOrganisationInn,
    fiOrganisationKpp,
    fiPerson,
    fiPersonInn,
    fiCurrency,
    fiCost,
    fiTax,
    fiTraceability,
    fiRegNumber,
    fiUnitCode,
    fiQuantity,
    fiTraceCost,
    fiCount
};

struct TField {
    FieldId Id;
    int Column;       // the book column it is read from; 0: none of its own
    const char* Xml;  // element or attribute name; nullptr: the format has no place for it
    FieldPlace Place;
    const char* Parent;  // fpChildAttr, fpNestedElem: the element it belongs to
    FieldForm Form;
    const char* Format;  // the length ("1-1000", "=3") or number ("19.2") format of its check
    const char* Suffix;  // the text its check messages end with (with its own leading space)
    const char* Name;    // its Russian name in schema messages
    int MinLength;       // the schema's length range; 0, 0: none
    int MaxLength;
    const char* FormText;  // what the schema asks of its text, in Russian; nullptr: nothing more
};

// An item of the document outside the book lines, for the schema messages.
struct TDocumentItem {
    const char* Xml;
    const char* Name;
    int MinLength;
    int MaxLength;
    const char* FormText;
};

// One book kind in one version of the exchange format.
struct TBookFormat {
    BookKind Kind;
    FormatVersion Version;
    const char* VersionText;  // "ВерсФорм"
    // Confirmed by the service's published schema; otherwise made from its public description
    // and confirmed only by an official schema given as a file.
    bool Confirmed;
    const char* FilePrefix;   // "NO_NDS.8"
    const char* Index;        // "Индекс"
    const char* KindName;     // "книга покупок"
    const char* Section;      // "8"
    const char* FlagAttr;     // "ПризнСвед8": only with a correction number above 0
    const char* BookElement;  // "КнигаПокуп"
    const char* LineElement;  // "КнПокСтр"
    const char* TotalAttr;  // the tax of the book's lines: "СумНДСВсКПк", "СумНДСИтП1Р8"
    const char* TypedTotalAttr;  // the typed total of the purchase book ("СумНДСИтКПк"), or nullptr
    QString SchemaFile;  // the schema's file name
    QString BaseSchema;  // the embedded schema it is made from (the same for its own)
    std::vector<std::pair<int, int>> SellerCodes;  // operation codes whose lines name the seller
    TYearRange Years;
    std::vector<TField> Fields;  // in FieldId order

    const TField& Field(FieldId aId) const { return Fields[size_t(aId)]; }
    // Whether a line with this operation code (two digits) must name its seller.
    bool NeedsSeller(const QString& aCode) const;
    // "5.12, книга покупок (раздел 8)".
    QString Title() const;
};

// Every version, oldest first.
const std::vector<FormatVersion>& FormatVersions();
// "5.08": also the version's name in the stored settings and on the command line.
QString VersionText(FormatVersion aVersion);
// The version of a text ("5.11"); false for a version the program does not write.
bool VersionFromText(const QString& aText, FormatVersion* aVersion);
// Whether the version is confirmed by a published schema (see TBookFormat::Confirmed).
bool VersionConfirmed(FormatVersion aVersion);
// What the version serves and how sure it is, one line in Russian.
QString VersionNote(FormatVersion aVersion);
// What the version serves, in English, for the command line's help.
QString VersionServes(FormatVersion aVersion);

// The format of a kind and version. A kind or version no row lists (a number cast to one)
// throws std::out_of_range, as every function here that takes one does: nothing falls back to
// another row.
const TBookFormat& BookFormatOf(BookKind aKind, FormatVersion aVersion);
// The format of a settings' kind and version.
const TBookFormat& BookFormatOf(const ConversionSettings& aSettings);
// The kind whose "Индекс" or file-name prefix this is; false for another.
bool KindFromIndex(const QString& aIndex, BookKind* aKind);
bool KindFromPrefix(const QString& aPrefix, BookKind* aKind);
// Every book kind, in the order of the window's list.
const std::vector<BookKind>& BookKinds();
// The kind's name in the stored settings and on the command line: "purchase", "additional".
QString KindKey(BookKind aKind);
// The kind of such a name; false for a name no kind has.
bool KindFromKey(const QString& aKey, BookKind* aKind);
// The kind's item in the window's list: "Книга покупок".
QString KindCaption(BookKind aKind);

// The items of the document outside book lines (root, document, book, totals).
const std::vector<TDocumentItem>& DocumentItems();

}  // namespace orv
