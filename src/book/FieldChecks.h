#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <vector>

#include "format/BookProblems.h"
#include "common/CheckLog.h"
#include "format/ConversionSettings.h"
#include "format/BookFormat.h"

namespace orv {

// The error count above which a run that is not forced stops writing lines.
constexpr int kErrorLimit = 300;

// Normalisations of cell texts. Pure functions: they depend on their arguments only.

// Completes a two-digit year into the last century of the book's years (kBookYears):
// "01.02.21" gives "01.02.2021"; real dates, lists of dates and
// anything that does not become a date stay as they are.
QString ExpandYear(const QString& aText);

// The effective number/date divider. usesAutomation is the answer of UsesAutomation for the
// same settings (the table reader decides which back-end reads the source).
QString divider(const ConversionSettings& aSettings, bool usesAutomation);

// The text before the first occurrence of aDivider (letter case ignored), trimmed. When the
// divider is absent (or empty): the whole text untrimmed with aKeepWhole, else empty.
QString PartBefore(const QString& aText, const QString& aDivider, bool aKeepWhole);

// The text after the first occurrence of aDivider (letter case ignored), trimmed; empty when
// the divider is absent.
QString PartAfter(const QString& aText, const QString& aDivider);

// PartBefore(aText, aDivider, aKeepWhole) and PartAfter(aText, aDivider) with one search for
// the divider: a number and its date are read from one cell on every line.
struct TTextParts {
    QString Before, After;
};
TTextParts PartsAround(const QString& aText, const QString& aDivider, bool aKeepWhole);

// Spreadsheet number text to an XML decimal: trimmed, "," to ".", spaces and no-break spaces
// removed ("1 234,56" gives "1234.56").
QString NormalizeAmount(const QString& aText);
// The same written at `aOut`, which has room for aText.size() characters; returns its length.
qsizetype NormalizeAmountInto(QStringView aText, char16_t* aOut);

// A two-character operation code stays; anything else gets a leading "0" ("1" gives "01").
QString PadOperationCode(const QString& aText);

// Items of a ";"-delimited cell: runs of characters 1..32 separate items as well, quoted items
// keep their content ("" inside stands for one quote). Empty items are kept.
QStringList SplitDelimitedList(const QString& aText);

// Items of a payment-document cell for the given divider: carriage returns dropped, "," and ";"
// act as item separators and spaces are dropped unless the divider is that character.
QStringList SplitPaymentItems(const QString& aText, const QString& aDivider);

// Whether a text is a real calendar date written day.month.year with "." (leading and trailing
// spaces allowed). On failure *aError (when given) says why.
bool ParseDayMonthYear(const QString& aText, int* aYear, int* aMonth, int* aDay,
                       QString* aError = nullptr);

// Whether a text is an INN whose check digits are right: 10 digits (an organisation) or 12 (an
// individual), weighted sums modulo 11 and 10 as the tax service computes them.
bool InnCheckDigitsOk(QStringView aText);

// Whether a text has the KPP's form: 9 characters, the fifth and sixth digits or Latin capitals,
// the others digits, not "00" at the start (the schema's pattern).
bool IsKpp(QStringView aText);

// Whether the text holds a character that XML 1.0 cannot carry (controls other than TAB, LF,
// CR; U+FFFE, U+FFFF; a lone surrogate) or a TAB, LF or CR, which no field of the book keeps.
bool HasControlCharacters(QStringView aText);
// The text with each such character replaced by a space.
QString ReplaceControlCharacters(const QString& aText);

// The field checks: each one tests a text, writes one CheckLog line per problem (prefixed with
// "№" and the current line number), counts it and answers whether the text may be written.
// In forced output a failing check that allows it answers true; its message and count stay.
class TFieldChecks {
public:
    explicit TFieldChecks(CheckLog& aLog) : FLog(aLog) {}

    // The checks of a field of the book: the problem's record names the field's column and the
    // checked text, and the message ends with the field's suffix (or with aSuffix, when given).
    // A date "ДД.ММ.ГГГГ".
    bool CheckDate(const TField& aField, const QString& aText);
    // The field's digits in all and after the point.
    bool CheckNumber(const TField& aField, const QString& aText, const QString* aSuffix = nullptr);
    // The field's length.
    bool CheckLength(const TField& aField, const QString& aText, const QString* aSuffix = nullptr);
    // The value's characters as the field's form requires them; lengths are CheckNumber's and
    // CheckLength's (check digits and the KPP's places are tested at their right length only).
    // Fails like a length check: in forced output the answer is true.
    bool CheckValue(const TField& aField, const QString& aText);
    // The field's whole rule, the one place where its form chooses its checks: a date's, a
    // number's digits and form, a text's or a code's length and form.
    bool Check(const TField& aField, const QString& aText);

    // The same checks of a text that belongs to no column (a typed total), with the format
    // given: "T" or "T.F" digits (T in all, F after the point); lengths "A-B", "A-" or "=N".
    // Messages and counts of a date only when aReport is set.
    bool CheckDate(const QString& aText, bool aReport, const QString& aSuffix);
    bool CheckNumber(const QString& aText, const QString& aFormat, const QString& aSuffix,
                     std::initializer_list<int> aColumns = {});
    bool CheckLength(const QString& aText, const QString& aFormat, const QString& aSuffix);
    bool CheckValue(const QString& aText, FieldForm aForm, const QString& aSuffix);

    // A problem the writer itself finds, at a field (its column) or at columns of the line,
    // with the text read there: counted; Explain's line explains the problem before it and is
    // not counted again; Warn's is no error.
    void Report(const TField& aField, const QString& aText, const QString& aMessage);
    void Report(std::initializer_list<int> aColumns, const QString& aText,
                const QString& aMessage);
    void Report(const std::vector<int>& aColumns, const QString& aText, const QString& aMessage);
    void Explain(const TField& aField, const QString& aText, const QString& aMessage);
    void Warn(const TField& aField, const QString& aText, const QString& aMessage);
    // Extends the last line (the message a failed check has just written) with a text, and
    // counts aCount more errors for it.
    void Extend(const QString& aText, int aCount = 0);
    // Counts a problem without a line of its own (the message is already there).
    void Count() { ++FErrCount; }
    // Counts problems another writer's checks found and logged.
    void AddErrors(int aCount) { FErrCount += aCount; }
    // The message prefix of the current line: "№" and its number.
    QString Prefix() const;

    // Where the problems found next lie, for their records. The book line: its index in the
    // column table (-1: none, as for the totals) and its column-1 text.
    void SetLine(int aLine, const QString& aLineNo);
    // The book line of SetLine: the one being checked.
    int Line() const { return FLine; }
    // Given: every problem gets its record there; the log line is made from the record.
    void SetProblems(BookProblems* aProblems) { FProblems = aProblems; }

    CheckLog& Log() { return FLog; }
    const QString& CurNo() const { return FCurNo; }
    void SetCurNo(const QString& aNo) { FCurNo = aNo; }
    int ErrCount() const { return FErrCount; }
    bool FormWithErrors() const { return FFormWithErrors; }
    void SetFormWithErrors(bool aForced) { FFormWithErrors = aForced; }
    // The years a date may have (the format's range).
    void SetYears(TYearRange aYears) { FYears = aYears; }

private:
    // Where the problems of the check being made lie: set by each check for itself.
    void At(std::initializer_list<int> aColumns, const QString& aText);
    void At(const TField& aField, const QString& aText);
    bool DateOk(const QString& aText, bool aReport, const QString& aSuffix);
    bool NumberOk(const QString& aText, const QString& aFormat, const QString& aSuffix);
    bool LengthOk(const QString& aText, const QString& aFormat, const QString& aSuffix);
    bool ValueOk(const QString& aText, FieldForm aForm, const QString& aSuffix);
    // A field's check format and message suffix, made once: every line checks every field.
    struct TFieldTexts {
        const TField* Of = nullptr;
        QString Format;
        QString Suffix;
    };
    const TFieldTexts& Texts(const TField& aField);
    const QString& Suffix(const TField& aField) { return Texts(aField).Suffix; }

    // Writes one problem's log line (and its record, when records are kept) and counts it; a
    // repeat of the line's last problem in the same words is held back (see Extend).
    void Record(const QString& aMessage, const QString& aText, int aCount, bool aWarning);
    void Say(const QString& aMessage, const QString& aText, int aCount, bool aWarning);
    void FlushHeld();
    void SayHeld();
    bool SaidOnLine(const QString& aText) const;
    // A check's own message, counted; its record holds the tested text.
    void Failed(const QString& aText, const QString& aMessage) {
        Record(aMessage, aText, 1, false);
    }

    // The bounds of a length format ("a-b", "a-", "=n"), kept for the few format texts the
    // writer gives line after line, so each is parsed once.
    struct TLengthFormat {
        QString Text;
        int Lower = 0;
        int Upper = 0;
        bool Valid = false;
        bool Used = false;  // the entry holds a format
    };
    const TLengthFormat& LengthFormat(const QString& aFormat);

    CheckLog& FLog;
    std::array<TLengthFormat, 8> FLengthFormats;
    size_t FNextLengthFormat = 0;  // the entry a new format takes
    BookProblems* FProblems = nullptr;
    int FLine = -1;
    QString FLineNo;
    std::vector<int> FColumns;
    QString FFieldText;
    std::vector<TFieldTexts> FFieldTexts;  // by FieldId
    QString FCurNo = QStringLiteral("0");
    int FErrCount = 0;
    // The problems said for the book line of FLastLine, whole, for a repeat of one.
    int FLastLine = -1;
    std::vector<QString> FSaidOnLine;
    struct THeld {
        QString Message, Text;
        int Count = 0;
        bool Warning = false;
        std::vector<int> Columns;
        bool Active = false;
    } FHeld;
    bool FFormWithErrors = false;
    TYearRange FYears = kBookYears;
};

}  // namespace orv
