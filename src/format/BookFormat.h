#pragma once
#include <QString>
#include <vector>

#include "format/ConversionSettings.h"

namespace orv {

// The purchase book's columns and the tax service's exchange formats, as data: one row per book
// kind and format version, each with the table of its fields. The writer, the checks, the
// schema messages, the report, the window and the command line read them from here.

// A column of a book kind, named by its id everywhere (column tables, problem records, the
// report). Ids are the kind's own: the purchase book numbers its columns 1 to 19 and gives its
// lettered column 7а the id after them.
struct TBookColumn {
    int Id;
    const char* Header;  // the text of its cell in the book's numbered header row: "15", "7а"
    const char* Latin;   // another spelling of the header accepted as well ("7a"), or nullptr
    const char* Short;   // the book page's caption
    const char* Full;    // the form's title of the column
    int Chars;           // width on the book page, in average characters
    // 0: a column every book of the kind has, in the kind's order. Otherwise the column is
    // optional (an edition of the form may lack it) and stands right after the column of
    // this id.
    int After;

    bool Optional() const { return After != 0; }
    // Whether its header is a lettered one ("7а"), matched by its letters as well as its digits.
    bool Lettered() const { return Latin != nullptr; }
};

// The column of the line numbers: the first of every kind, the one that says where a book line
// is.
inline constexpr int kLineNumberColumn = 1;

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
    fiSellerOrganisation,  // the seller's organisation and its INN, KPP
    fiSellerInn,
    fiSellerKpp,
    fiSellerPerson,  // or the seller as a person with an INN
    fiSellerPersonInn,
    fiAgentOrganisation,  // the same of the intermediary
    fiAgentInn,
    fiAgentKpp,
    fiAgentPerson,
    fiAgentPersonInn,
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
    // A number's digits in all and after the point (19, 2); 0, 0: the value is no number.
    int Digits;
    int Fraction;
    // A text's length range (0, 0: none; a maximum of 0 above a minimum: no upper bound).
    int MinLength;
    int MaxLength;
    const char* Suffix;  // the text its check messages end with (with its own leading space)
    const char* Name;    // its Russian name in schema messages
    const char* FormText;  // what the schema asks of its text, in Russian; nullptr: nothing more
};

// A field's Russian name as a message starts it: "Номер счета-фактуры продавца".
QString FieldTitle(const TField& aField);

// The format a field's check takes, made from its digits or its length: "19.2", "12", "=3",
// "1-1000"; empty for a date (its check is its own) and for an element.
QString CheckFormatOf(const TField& aField);

// An item of the document outside the book lines, for the schema messages.
struct TDocumentItem {
    const char* Xml;
    const char* Name;
    int MinLength;
    int MaxLength;
    const char* FormText;
};

// A total of the book element: the sum of a column over the book's lines.
struct TBookTotal {
    int Column;            // the column summed
    const char* Attr;      // the book element's attribute of the sum: "СумНДСВсКПк"
    const char* AttrName;  // its name in schema messages
    const char* SumName;   // what the sum is, in the log: "сумму НДС"
    // The original book's total that the user types for an additional sheet: written to this
    // attribute and added to the sum. nullptr: the kind has none for this total.
    const char* TypedAttr;
    const char* TypedAttrName;
};

// Two fields of a line that are given together or not at all.
struct TFieldPair {
    FieldId First;
    FieldId Second;
};

// A field a line must have once any of the others is given.
struct TRequiredWhen {
    FieldId Required;
    std::vector<FieldId> AnyOf;
    const char* Word;  // "обязателен" or "обязательна", as the required field's name needs
};

// A party a line must name when one of its operation codes falls in these ranges.
struct TPartyForCodes {
    FieldId Party;
    std::vector<std::pair<int, int>> Codes;
};

// The rules of a whole line that data can say; the line writer and the check of a saved file
// both read them.
struct TLineRules {
    std::vector<TFieldPair> Together;
    std::vector<TRequiredWhen> Required;
    std::vector<TPartyForCodes> Parties;

    const TFieldPair* TogetherWith(FieldId aField) const;
    const TRequiredWhen* RequiredOf(FieldId aField) const;
};

// What a line's columns go through that data cannot say: the kind's line writer (src/book).
enum class LineSteps { lsPurchase };

// One book kind: its columns, its document's names, its totals and rules, its schema and its
// names for the user. A kind is written in several versions of the exchange format (TBookFormat).
struct TKindDescription {
    BookKind Kind;
    const char* Key;      // its name in the stored settings and on the command line
    const char* Caption;  // its item in the window's list
    const char* FilePrefix;   // "NO_NDS.8"
    const char* Index;        // "Индекс"
    const char* KindName;     // "книга покупок"
    const char* OfBook;       // the book in the messages of its lines: "книги покупок"
    const char* Section;      // "8"
    const char* FlagAttr;     // "ПризнСвед8": only with a correction number above 0
    const char* BookElement;  // "КнигаПокуп"
    const char* BookName;     // the book element's name in schema messages
    const char* LineElement;  // "КнПокСтр"
    const char* LineName;     // the line element's name in schema messages
    const char* SchemaPattern;  // the schema's file name, %1 the version as "05_08"
    const std::vector<TBookColumn>* Columns;  // in the book's order
    // A row below the book with a value in one of these columns but no line number is a line
    // that would be lost.
    std::vector<int> LineDataColumns;
    // The column of the invoice's number and date, and those of the parties' INN and KPP: their
    // spread over several sheet columns tells the layout apart (by the first party's).
    int NumberDateColumn;
    std::vector<int> PartyColumns;
    std::vector<TBookTotal> Totals;
    TLineRules Rules;
    LineSteps Steps;
    const char* TaxXml;   // the line's tax attribute
    const char* TaxName;  // its name in schema messages

    // The embedded schema the kind's formats are made from (the 5.08 one).
    QString EmbeddedSchema() const;
    // The column of an id, or nullptr for an id the kind does not have.
    const TBookColumn* Column(int aId) const;
    // The column's label as the book numbers it: "15", "7а"; empty for an id the kind lacks.
    QString ColumnLabel(int aId) const;
    // The totals the user types (an additional sheet's), in the order of Totals.
    std::vector<const TBookTotal*> TypedTotals() const;
};

// One book kind in one version of the exchange format.
struct TBookFormat {
    BookKind Kind;
    const TKindDescription* Description;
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
    QString SchemaFile;  // the schema's file name
    QString BaseSchema;  // the embedded schema it is made from (the same for its own)
    TYearRange Years;
    std::vector<TField> Fields;  // in FieldId order

    const TField& Field(FieldId aId) const { return Fields[size_t(aId)]; }
    const std::vector<TBookColumn>& Columns() const { return *Description->Columns; }
    const std::vector<TBookTotal>& Totals() const { return Description->Totals; }
    const TLineRules& Rules() const { return Description->Rules; }
    // Whether a line with this operation code (two digits) must name the party.
    bool NeedsParty(const TPartyForCodes& aRule, const QString& aCode) const;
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
// The kind an older settings file stored as the index of the window's list item (the list
// then held the purchase book and its additional sheet); false for another index.
bool KindFromOldIndex(int aIndex, BookKind* aKind);
// The kind's item in the window's list: "Книга покупок".
QString KindCaption(BookKind aKind);
// The description of a kind.
const TKindDescription& KindDescription(BookKind aKind);
// The kind a run uses unless told otherwise: the first of the window's list.
BookKind DefaultKind();

// The items of the document outside book lines (root, document, book, totals).
const std::vector<TDocumentItem>& DocumentItems();

}  // namespace orv
