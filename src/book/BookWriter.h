#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

#include "book/BookOutput.h"
#include "book/FieldChecks.h"
#include "common/CheckLog.h"
#include "format/ConversionSettings.h"
#include "common/RegionalSettings.h"
#include "common/TextList.h"
#include "common/UserPrompts.h"
#include "format/BookFormat.h"

namespace orv {

// A text that had to be an integer was not (ends the conversion run).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& aMessage)
        : std::runtime_error(aMessage.toStdString()), FMessage(aMessage) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// The document could not be written; an existing file of that name is left untouched. A failed
// write of the file keeps the system's error number (0 when unknown), its own text of it and
// the folder it was writing in.
class EXMLWriteError : public std::runtime_error {
public:
    explicit EXMLWriteError(const QString& aMessage, int aErrno = 0, QString aReason = {},
                            QString aFolder = {})
        : std::runtime_error(aMessage.toStdString()),
          FMessage(aMessage),
          FErrno(aErrno),
          FReason(std::move(aReason)),
          FFolder(std::move(aFolder)) {}
    const QString& Message() const { return FMessage; }
    int Errno() const { return FErrno; }
    const QString& Reason() const { return FReason; }
    const QString& Folder() const { return FFolder; }

private:
    QString FMessage;
    int FErrno;
    QString FReason;
    QString FFolder;
};

// What the writer works with; all owned by the caller and alive as long as the writer.
struct BookContext {
    const ConversionSettings& Settings;  // CurrencyCodeWithName is read
    CheckLog& Log;
    UserPrompts& Prompts;              // the warning box of the totals
    const RegionalSettings& Regional;  // number parsing of the totals
    QString Divider;                   // the result of divider() for this run
    BookProblems* Problems = nullptr;  // given: a record of every problem the writer logs
};

// The file identifier of an output path: the file name, trimmed, without its last extension.
QString FileIdOf(const QString& aPath);

// The program's version text as the build defines it ("1.5.0.38").
QString ProgramVersion();

// Integer conversion used for correction numbers: optional sign and decimal digits, leading
// and trailing spaces allowed; anything else raises EConvertError naming the text.
int StrToInt(const QString& aText);

class TBookWriter;

// The texts of one book line by the kind's column id, copied out of the column table line after
// line into strings that keep their buffers. A column the book does not have is empty.
class TLineCells {
public:
    explicit TLineCells(const std::vector<TBookColumn>& aColumns);
    const QString& operator()(int aId) const {
        return aId >= 0 && size_t(aId) < FTexts.size() ? FTexts[size_t(aId)] : FEmpty;
    }
    QString& Text(int aId) { return FTexts[size_t(aId)]; }
    // The kind's column ids, in the book's order.
    const std::vector<int>& Ids() const { return FIds; }

private:
    std::vector<QString> FTexts;  // by id
    std::vector<int> FIds;
    QString FEmpty;
};

// The steps of a kind's book line that data cannot say: they read the line's cells and write
// through the book writer's line primitives. One per book writer.
class TLineSteps {
public:
    virtual ~TLineSteps() = default;
    // The line's columns after its number; every step runs, also after one has rejected the
    // line, so that one run lists every problem of the line.
    virtual void Write(const TLineCells& aCells) = 0;
    // The parts of the line that come after its own attributes and may repeat (its parties,
    // traceability details); a line that reached the error limit gets none.
    virtual void WriteParts(const TLineCells& aCells) = 0;
    // The rules of the line that need all of it (a party the operation codes require).
    virtual void End() = 0;
};
// The steps of the writer's book kind.
std::unique_ptr<TLineSteps> MakeLineSteps(TBookWriter& aWriter);

// The XML document of one conversion run, in one format (a book kind in a version). Finished
// book lines are serialized at once; the document is assembled in windows-1251 by Save.
class TBookWriter {
public:
    TBookWriter(const QString& aFileName, int aCorrNum, bool aLastActual,
                const TBookFormat& aFormat, const BookContext& aContext);
    ~TBookWriter();
    TBookWriter(const TBookWriter&) = delete;
    TBookWriter& operator=(const TBookWriter&) = delete;

    // One book line. Every check of the line runs even after one has failed, so all its
    // problems are logged; a line that failed (unless output is forced) receives nothing more.
    // A line without a number is said and not started. The error limit (kErrorLimit, unless
    // output is forced) ends the line where it is reached: after its own attributes or at its
    // end.
    enum class LineOutcome { loWritten, loRejected, loNotStarted, loLimit };
    LineOutcome WriteLine(const TLineCells& aCells);
    // Whether the last WriteLine started a line element (written or rejected).
    bool LineStarted() const { return FLineStarted; }

    // A total of the book: its column (aValues, one text per book line) summed, plus the typed
    // total of the original book where the total has one; rounded to kopecks. A text that is no
    // number is left out; it is said in the log (once, naming the line and the column) only
    // where aLineNos (the line numbers) is given and that line's own check did not say it.
    QString CalcTotal(const TBookTotal& aTotal, const TextList& aValues, const QString& aTyped,
                      const TextList* aLineNos = nullptr);
    // The total's attributes of the book element: the sum, and the typed total where it has one.
    void WriteTotal(const TBookTotal& aTotal, const QString& aSum, const QString& aTyped);

    // Writes the document to FileName through a temporary file in the same folder, replacing
    // an existing file only when everything was written. Raises EXMLWriteError on failure.
    // With a guard: false, and no file, when the guard refuses the document.
    bool Save(TSaveGuard* aGuard = nullptr);

    // Whether book lines go into the document at all (not for last-actual data with a
    // correction).
    bool WritesLines() const { return !Inactive(); }
    // The document as written so far: lines written elsewhere are taken into it, and a long
    // one is handed to its check in parts.
    TXMLBookOutput& Output() { return *FOutput; }

    // What the document was made with (see the constructor).
    const QString& FileName() const { return FFileName; }
    int CorrNum() const { return FCorrNo; }
    bool LastActual() const { return FLastActual; }
    int ErrCount() const { return FChecks.ErrCount(); }
    bool FormWithErrors() const { return FChecks.FormWithErrors(); }
    void SetFormWithErrors(bool aForced) { FChecks.SetFormWithErrors(aForced); }
    const QString& CurNo() const { return FChecks.CurNo(); }
    TFieldChecks& Checks() { return FChecks; }
    // The format the document is written in.
    const TBookFormat& Format() const { return FFormat; }
    const BookContext& Context() const { return FContext; }

    // The line primitives a kind's line steps write with; nothing is written once the line is
    // rejected.
    // A step of the current line failed: the line is not written (unless output is forced, or
    // even then with aEvenForced); its remaining checks still run, but nothing more of it goes
    // into the document.
    void Reject(bool aEvenForced = false);
    bool LineRejected() const { return FLineRejected; }
    bool HasLine() const;
    void SetLineAttr(const TField& aField, const QString& aText);
    void SetLineAmount(const TField& aField, const QString& aText);
    void AppendLineText(const TField& aField, const QString& aText);
    // A child of the line (a payment document, a party, the traceability details), an element
    // inside it (a party's organisation or person), and an attribute of the one opened last.
    void OpenLineChild(const TField& aField);
    void OpenNested(const TField& aField);
    void SetChildAttr(const TField& aField, const QString& aText);
    // A free text with its control characters replaced by spaces, with a warning naming the
    // field.
    QString CleanText(const TField& aField, const QString& aText);

private:
    bool Inactive() const;  // last-actual data with a correction: nothing is written
    void WriteLineNumber(const QString& aNo);
    void SetBookAttr(const char* aName, const QString& aText);
    // Its name in the document (made once: every line writes every field).
    const TXmlName& XmlName(const TField& aField) const { return FXmlNames[size_t(aField.Id)]; }

    BookContext FContext;
    const TBookFormat& FFormat;
    TFieldChecks FChecks;
    std::vector<TXmlName> FXmlNames;  // of FFormat's fields, in their order
    bool FLastActual = false;
    int FCorrNo = 0;
    QString FFileName;
    bool FLineStarted = false;   // the last WriteLine made a line element
    bool FLineRejected = false;  // the current line failed a step: nothing more is written
    std::unique_ptr<TXMLBookOutput> FOutput;  // the document (skeleton, current line, storage)
    std::unique_ptr<TLineSteps> FSteps;       // the kind's steps of a line
};

}  // namespace orv
