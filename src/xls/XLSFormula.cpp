/*
 * Turns the token bytes of a stored formula back into formula text, using a stack of operand
 * texts. Each token either pushes text, or pops operands and pushes their combination, and a
 * well-formed formula ends with exactly one entry. A ptgExp token switches to the tokens of a
 * shared formula registered earlier through AddSharedFormula, parsed again for the current cell so
 * that relative offsets resolve against it. Names, external names and sheet prefixes come from the
 * link table, and the list separator joins function arguments and union operands.
 */
#include "xls/XLSFormula.h"

#include <QStringList>

#include "common/ValueText.h"

namespace orv::xls {

namespace {

// Token identifiers (the base form; reference and function tokens also come in value and
// array classes, 0x20 and 0x40 higher).
enum : uint8_t {
    ptgExp = 0x01,
    ptgAdd = 0x03,
    ptgSub,
    ptgMul,
    ptgDiv,
    ptgPower,
    ptgConcat,
    ptgLT,
    ptgLE,
    ptgEQ,
    ptgGE,
    ptgGT,
    ptgNE,
    ptgIsect,
    ptgUnion,
    ptgRange,
    ptgUplus,
    ptgUminus,
    ptgPercent,
    ptgParen,
    ptgMissArg,
    ptgStr,
    ptgAttr = 0x19,
    ptgErr = 0x1C,
    ptgBool,
    ptgInt,
    ptgNum,
    ptgFunc = 0x21,
    ptgFuncVar,
    ptgName,
    ptgRef,
    ptgArea,
    ptgMemArea,
    ptgMemErr,
    ptgMemNoMem,
    ptgMemFunc,
    ptgRefErr,
    ptgAreaErr,
    ptgRefN,
    ptgAreaN,
    ptgNameX = 0x39,
    ptgRef3d,
    ptgArea3d,
    ptgRefErr3d,
    ptgAreaErr3d,
};

struct TFunction {
    uint16_t Index;
    const char* Name;
    int8_t Args;  // fixed argument count, -1 when the function takes a variable count
};

// The worksheet functions the parser names, by their built-in function number.
constexpr TFunction kFunctions[] = {
    {0, "COUNT", -1},        {1, "IF", -1},
    {2, "ISNA", 1},          {3, "ISERROR", 1},
    {4, "SUM", -1},          {5, "AVERAGE", -1},
    {6, "MIN", -1},          {7, "MAX", -1},
    {8, "ROW", -1},          {9, "COLUMN", -1},
    {10, "NA", 0},           {11, "NPV", -1},
    {12, "STDEV", -1},       {13, "DOLLAR", -1},
    {14, "FIXED", -1},       {15, "SIN", 1},
    {16, "COS", 1},          {17, "TAN", 1},
    {18, "ATAN", 1},         {19, "PI", 0},
    {20, "SQRT", 1},         {21, "EXP", 1},
    {22, "LN", 1},           {23, "LOG10", 1},
    {24, "ABS", 1},          {25, "INT", 1},
    {26, "SIGN", 1},         {27, "ROUND", 2},
    {28, "LOOKUP", -1},      {29, "INDEX", -1},
    {30, "REPT", 2},         {31, "MID", 3},
    {32, "LEN", 1},          {33, "VALUE", 1},
    {34, "TRUE", 0},         {35, "FALSE", 0},
    {36, "AND", -1},         {37, "OR", -1},
    {38, "NOT", 1},          {39, "MOD", 2},
    {40, "DCOUNT", 3},       {41, "DSUM", 3},
    {42, "DAVERAGE", 3},     {43, "DMIN", 3},
    {44, "DMAX", 3},         {45, "DSTDEV", 3},
    {46, "VAR", -1},         {47, "DVAR", 3},
    {48, "TEXT", 2},         {49, "LINEST", -1},
    {50, "TREND", -1},       {51, "LOGEST", -1},
    {52, "GROWTH", -1},      {56, "PV", -1},
    {57, "FV", -1},          {58, "NPER", -1},
    {59, "PMT", -1},         {60, "RATE", -1},
    {61, "MIRR", 3},         {62, "IRR", -1},
    {63, "RAND", 0},         {64, "MATCH", -1},
    {65, "DATE", 3},         {66, "TIME", 3},
    {67, "DAY", 1},          {68, "MONTH", 1},
    {69, "YEAR", 1},         {70, "WEEKDAY", -1},
    {71, "HOUR", 1},         {72, "MINUTE", 1},
    {73, "SECOND", 1},       {74, "NOW", 0},
    {75, "AREAS", 1},        {76, "ROWS", 1},
    {77, "COLUMNS", 1},      {78, "OFFSET", -1},
    {82, "SEARCH", -1},      {83, "TRANSPOSE", 1},
    {86, "TYPE", 1},         {97, "ATAN2", 2},
    {98, "ASIN", 1},         {99, "ACOS", 1},
    {100, "CHOOSE", -1},     {101, "HLOOKUP", -1},
    {102, "VLOOKUP", -1},    {105, "ISREF", 1},
    {109, "LOG", -1},        {111, "CHAR", 1},
    {112, "LOWER", 1},       {113, "UPPER", 1},
    {114, "PROPER", 1},      {115, "LEFT", -1},
    {116, "RIGHT", -1},      {117, "EXACT", 2},
    {118, "TRIM", 1},        {119, "REPLACE", 4},
    {120, "SUBSTITUTE", -1}, {121, "CODE", 1},
    {124, "FIND", -1},       {125, "CELL", -1},
    {126, "ISERR", 1},       {127, "ISTEXT", 1},
    {128, "ISNUMBER", 1},    {129, "ISBLANK", 1},
    {130, "T", 1},           {131, "N", 1},
    {140, "DATEVALUE", 1},   {141, "TIMEVALUE", 1},
    {142, "SLN", 3},         {143, "SYD", 4},
    {144, "DDB", -1},        {148, "INDIRECT", -1},
    {162, "CLEAN", 1},       {163, "MDETERM", 1},
    {164, "MINVERSE", 1},    {165, "MMULT", 2},
    {167, "IPMT", -1},       {168, "PPMT", -1},
    {169, "COUNTA", -1},     {183, "PRODUCT", -1},
    {184, "FACT", 1},        {189, "DPRODUCT", 3},
    {190, "ISNONTEXT", 1},   {193, "STDEVP", -1},
    {194, "VARP", -1},       {195, "DSTDEVP", 3},
    {196, "DVARP", 3},       {197, "TRUNC", -1},
    {198, "ISLOGICAL", 1},   {199, "DCOUNTA", 3},
    {212, "ROUNDUP", 2},     {213, "ROUNDDOWN", 2},
    {216, "RANK", -1},       {219, "ADDRESS", -1},
    {220, "DAYS360", -1},    {221, "TODAY", 0},
    {222, "VDB", -1},        {227, "MEDIAN", -1},
    {228, "SUMPRODUCT", -1}, {229, "SINH", 1},
    {230, "COSH", 1},        {231, "TANH", 1},
    {235, "DGET", 3},        {244, "INFO", 1},
    {247, "DB", -1},         {252, "FREQUENCY", 2},
    {261, "ERROR.TYPE", 1},  {269, "AVEDEV", -1},
    {276, "COMBIN", 2},      {279, "EVEN", 1},
    {285, "FLOOR", 2},       {288, "CEILING", 2},
    {298, "ODD", 1},         {303, "SUMXMY2", 2},
    {318, "DEVSQ", -1},      {321, "SUMSQ", -1},
    {325, "LARGE", 2},       {326, "SMALL", 2},
    {330, "MODE", -1},       {336, "CONCATENATE", -1},
    {337, "POWER", 2},       {342, "RADIANS", 1},
    {343, "DEGREES", 1},     {344, "SUBTOTAL", -1},
    {345, "SUMIF", -1},      {346, "COUNTIF", 2},
    {347, "COUNTBLANK", 1},  {351, "DATEDIF", 3},
    {354, "ROMAN", -1},      {359, "HYPERLINK", -1},
    {361, "AVERAGEA", -1},   {362, "MAXA", -1},
    {363, "MINA", -1},
};

// Linear search of kFunctions. Numbers missing from the table, such as 53..55, give nullptr, which
// both callers report as prUnknownFunction.
const TFunction* FindFunction(uint16_t index) {
    for (const TFunction& f : kFunctions)
        if (f.Index == index) return &f;
    return nullptr;
}

// Only these seven codes have text; any other byte yields empty text, which Constant treats as an
// unknown token.
QString ErrorText(uint8_t code) {
    switch (code) {
        case 0x00:
            return QStringLiteral("#NULL!");
        case 0x07:
            return QStringLiteral("#DIV/0!");
        case 0x0F:
            return QStringLiteral("#VALUE!");
        case 0x17:
            return QStringLiteral("#REF!");
        case 0x1D:
            return QStringLiteral("#NAME?");
        case 0x24:
            return QStringLiteral("#NUM!");
        case 0x2A:
            return QStringLiteral("#N/A");
        default:
            return QString();
    }
}

const char* BinaryOperator(uint8_t ptg) {
    static const char* const kOps[] = {
        "+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", nullptr, ":"};
    // Indexed from ptgAdd, so 0x03 gives "+" and ptgRange 0x11 gives ":". ptgIsect is a single
    // space, and the ptgUnion slot is null because BinaryOperation uses the list separator
    // instead. Callers must pass 0x03..0x11.
    return kOps[ptg - ptgAdd];
}

// A shared formula can be entered only from a depth-0 parse; a ptgExp met inside a shared
// formula's tokens is refused.
constexpr int kMaxSharedDepth = 1;

}  // namespace

TPtgParser::TPtgParser(const TXLSLinkTable& links, QChar listSeparator)
    : FLinks(links), FListSeparator(listSeparator) {}

// Reads rows as 16-bit and columns as 8-bit values, skips two bytes, then reads the token length
// cce. The request for token bytes never exceeds what the record still holds.
void TPtgParser::AddSharedFormula(int sheet, TByteCursor data) {
    TShared s;
    s.Sheet = sheet;
    s.RowFirst = data.U16();
    s.RowLast = data.U16();
    s.ColFirst = data.U8();
    s.ColLast = data.U8();
    data.Skip(2);  // reserved, use count
    const uint16_t cce = data.U16();
    s.Tokens = data.Bytes(std::min<size_t>(cce, data.Remaining()));
    FShared.push_back(std::move(s));
}

// Masks the column to 0..255 and writes one or two letters: 25 gives Z, 27 gives AB (27/26 - 1 = 0
// gives A, 27 % 26 = 1 gives B), and 255 gives IV.
QString TPtgParser::ColumnText(int col) {
    QString s;
    col &= 0xFF;
    if (col >= 26) s += QChar(char16_t(u'A' + col / 26 - 1));
    s += QChar(char16_t(u'A' + col % 26));
    return s;
}

// A '$' goes before each absolute part and the row prints one-based: row 4, column 2 with only the
// row relative gives $C5.
QString TPtgParser::CellText(int row, int col, bool rowRelative, bool colRelative) {
    QString s;
    if (!colRelative) s += QLatin1Char('$');
    s += ColumnText(col);
    if (!rowRelative) s += QLatin1Char('$');
    s += QString::number(row + 1);
    return s;
}

// The options word is ignored; text is written only on success.
int TPtgParser::GetFormula(int sheet, int row, int col, uint16_t /*options*/,
                           const QByteArray& tokens, QString& text) const {
    QString body;
    const int rc = Parse(sheet, row, col, tokens, false, body, 0);
    if (rc != prOk) return rc;
    text = QLatin1Char('=') + body;
    return prOk;
}

// One formula being turned into text: its place, the operand stack, and a step for each
// family of tokens. A step answers prOk to go on, or the failure that ends the formula.
struct TPtgParser::TParse {
    const TPtgParser& Parser;
    int Sheet, Row, Col;
    bool Shared;  // the tokens of a shared formula, whose relative references are offsets
    int Depth;
    // The list separator as text, placed between function arguments and used as the union
    // operator.
    QString Sep;
    QStringList Stack;

    int Token(TByteCursor& c);
    int SharedFormula(TByteCursor& c);
    int BinaryOperation(uint8_t base);
    int UnaryOperation(uint8_t base);
    int Constant(uint8_t base, TByteCursor& c);
    int Function(uint8_t base, TByteCursor& c);
    int Name(uint8_t base, TByteCursor& c);
    int Reference(uint8_t base, TByteCursor& c);
    int SheetReference(uint8_t base, TByteCursor& c);

    QString RefText(uint16_t rw, uint16_t colField, bool offsets) const;
    bool Call(const QString& name, int argc);
};

int TPtgParser::Parse(int sheet, int row, int col, const QByteArray& tokens, bool shared,
                      QString& text, int depth) const {
    // Each call builds its own TParse, so a nested shared-formula parse keeps a separate stack and
    // hands back only its final text.
    TParse p{*this, sheet, row, col, shared, depth, QString(FListSeparator), {}};
    // A cursor that runs out mid-token throws ECursorShort, which becomes prTruncated. Afterwards
    // the stack must hold exactly one operand, so empty tokens or leftover operands give
    // prStackError.
    try {
        TByteCursor c(tokens);
        while (!c.AtEnd()) {
            const int rc = p.Token(c);
            if (rc != prOk) return rc;
        }
    } catch (const ECursorShort&) {
        return prTruncated;
    }
    if (p.Stack.size() != 1) return prStackError;
    text = p.Stack.first();
    return prOk;
}

int TPtgParser::TParse::Token(TByteCursor& c) {
    const uint8_t ptg = c.U8();
    // Keeping the low five bits and setting 0x20 folds the class variants onto the base ids: 0x24,
    // 0x44 and 0x64 all become ptgRef. Ids below 0x20 pass through unchanged.
    const uint8_t base = ptg < 0x20 ? ptg : uint8_t((ptg & 0x1F) | 0x20);
    switch (base) {
        case ptgExp:
            return SharedFormula(c);
        case ptgAdd:
        case ptgSub:
        case ptgMul:
        case ptgDiv:
        case ptgPower:
        case ptgConcat:
        case ptgLT:
        case ptgLE:
        case ptgEQ:
        case ptgGE:
        case ptgGT:
        case ptgNE:
        case ptgIsect:
        case ptgUnion:
        case ptgRange:
            return BinaryOperation(base);
        case ptgUplus:
        case ptgUminus:
        case ptgPercent:
        case ptgParen:
            return UnaryOperation(base);
        case ptgMissArg:
        case ptgStr:
        case ptgErr:
        case ptgBool:
        case ptgInt:
        case ptgNum:
            return Constant(base, c);
        case ptgAttr:
        case ptgFunc:
        case ptgFuncVar:
            return Function(base, c);
        case ptgName:
        case ptgNameX:
            return Name(base, c);
        case ptgRef:
        case ptgRefN:
        case ptgArea:
        case ptgAreaN:
        case ptgRefErr:
        case ptgAreaErr:
            return Reference(base, c);
        case ptgRef3d:
        case ptgArea3d:
        case ptgRefErr3d:
        case ptgAreaErr3d:
            return SheetReference(base, c);
        case ptgMemArea:
        case ptgMemErr:
        case ptgMemNoMem:
            c.Skip(6);  // the reference follows as ordinary tokens
            return prOk;
        case ptgMemFunc:
            // Its two bytes are skipped and the tokens after it are parsed as usual.
            c.Skip(2);
            return prOk;
        default:
            // An unlisted id ends the parse, because its size is unknown and the bytes after it
            // cannot be read.
            return prUnknownToken;
    }
}

// ptgExp: the formula is the shared formula of the sheet whose first cell the token names.
int TPtgParser::TParse::SharedFormula(TByteCursor& c) {
    // Both words are read before the checks. Only the low 8 bits of the column are compared,
    // matching ColFirst's 8-bit field.
    const uint16_t r = c.U16();
    const uint16_t col0 = c.U16();
    if (Shared || Depth >= kMaxSharedDepth) return prNoSharedFormula;
    const TShared* found = nullptr;
    // The loop does not stop at a match, so if the same sheet and first cell were registered
    // twice, the later entry is used.
    for (const TShared& s : Parser.FShared)
        if (s.Sheet == Sheet && s.RowFirst == r && s.ColFirst == (col0 & 0xFF)) found = &s;
    if (!found) return prNoSharedFormula;
    QString inner;
    // The current cell's Row and Col are passed on, not the shared range's first cell, so the
    // shared tokens' offsets resolve against the cell being shown. The whole result joins the
    // stack as one operand.
    const int rc = Parser.Parse(Sheet, Row, Col, found->Tokens, true, inner, Depth + 1);
    if (rc != prOk) return rc;
    Stack.append(inner);
    return prOk;
}

int TPtgParser::TParse::BinaryOperation(uint8_t base) {
    // Operands come off in reverse: b is the top and a was pushed before it, so A1, 2, ptgAdd
    // gives A1+2. No parentheses are added; they appear only where a ptgParen token asks for them.
    if (Stack.size() < 2) return prStackError;
    const QString b = Stack.takeLast();
    const QString a = Stack.takeLast();
    const QString op = base == ptgUnion ? Sep : QString::fromLatin1(BinaryOperator(base));
    Stack.append(a + op + b);
    return prOk;
}

int TPtgParser::TParse::UnaryOperation(uint8_t base) {
    if (Stack.isEmpty()) return prStackError;
    if (base == ptgParen)
        Stack.last() = QLatin1Char('(') + Stack.last() + QLatin1Char(')');
    else if (base == ptgPercent)
        Stack.last() += QLatin1Char('%');
    else
        Stack.last().prepend(QLatin1Char(base == ptgUplus ? '+' : '-'));
    return prOk;
}

int TPtgParser::TParse::Constant(uint8_t base, TByteCursor& c) {
    switch (base) {
        case ptgMissArg:
            // A missing argument is an empty operand, so IF with its middle argument missing
            // prints as IF(A1,,2) when ',' is the separator.
            Stack.append(QString());
            break;
        case ptgStr: {
            // cch counts characters, and bit 0 of opt selects two bytes each (UTF-16) instead of
            // one Latin-1 byte. Embedded quotes are doubled, so He said "hi" prints as "He said
            // ""hi""".
            const uint8_t cch = c.U8();
            const uint8_t opt = c.U8();
            QString s = (opt & 1)
                            ? c.Utf16(cch)
                            : QString::fromLatin1(reinterpret_cast<const char*>(c.Take(cch)), cch);
            s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            Stack.append(QLatin1Char('"') + s + QLatin1Char('"'));
            break;
        }
        case ptgErr: {
            const QString e = ErrorText(c.U8());
            if (e.isEmpty()) return prUnknownToken;
            Stack.append(e);
            break;
        }
        case ptgBool:
            Stack.append(c.U8() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            break;
        case ptgInt:
            Stack.append(QString::number(c.U16()));
            break;
        default:  // ptgNum
            Stack.append(GeneralNumberText(c.F64(), QLatin1Char('.')));
            break;
    }
    return prOk;
}

// Function calls: a fixed-count function, a variable-count one, and the SUM that an attribute
// token stands for; other attributes only steer evaluation.
int TPtgParser::TParse::Function(uint8_t base, TByteCursor& c) {
    // An attribute is one flag byte and one data word. With bit 0x04 a table of data + 1 two-byte
    // entries follows and is skipped, so data 3 skips 8 bytes. Bit 0x10 wraps the top operand in
    // SUM. Other flags change nothing on the stack.
    if (base == ptgAttr) {
        const uint8_t grbit = c.U8();
        const uint16_t data = c.U16();
        if (grbit & 0x04) c.Skip((size_t(data) + 1) * 2);  // jump table of CHOOSE
        if ((grbit & 0x10) && !Call(QStringLiteral("SUM"), 1)) return prStackError;
        return prOk;
    }
    // ptgFunc carries no argument count, so only functions with a fixed count in kFunctions are
    // accepted.
    if (base == ptgFunc) {
        const TFunction* f = FindFunction(c.U16());
        if (!f || f->Args < 0) return prUnknownFunction;
        return Call(QString::fromLatin1(f->Name), f->Args) ? prOk : prStackError;
    }
    // Only the low seven bits of the count byte are used; bit 15 of the function number marks a
    // command.
    const int argc = c.U8() & 0x7F;
    const uint16_t index = c.U16();
    if (index & 0x8000) return prUnknownFunction;  // macro command
    // For number 255 argc includes the name: with ',' as separator, the stack ..., MYFN, A1, 2 and
    // argc 3 become MYFN(A1,2).
    if (index == 255) {  // add-in or user function: its name is the first argument
        if (argc < 1 || Stack.size() < argc) return prStackError;
        QStringList args = Stack.mid(Stack.size() - argc);
        for (int i = 0; i < argc; ++i) Stack.removeLast();
        const QString name = args.takeFirst();
        Stack.append(name + QLatin1Char('(') + args.join(Sep) + QLatin1Char(')'));
        return prOk;
    }
    // The token's own count is used here, even for a function whose table entry fixes one.
    const TFunction* f = FindFunction(index);
    if (!f) return prUnknownFunction;
    return Call(QString::fromLatin1(f->Name), argc) ? prOk : prStackError;
}

// A defined name of the workbook, or a name of an external workbook.
int TPtgParser::TParse::Name(uint8_t base, TByteCursor& c) {
    QString name;
    // ptgName carries a 4-byte index; ptgNameX carries a sheet-link index, a name index and two
    // skipped bytes. A name the link table cannot resolve ends the parse with prBadReference.
    if (base == ptgName) {
        const uint32_t index = c.U32();
        if (!Parser.FLinks.NameText(int(index), name)) return prBadReference;
    } else {
        const uint16_t ixti = c.U16();
        const uint16_t index = c.U16();
        c.Skip(2);
        if (!Parser.FLinks.ExternNameText(ixti, index, name)) return prBadReference;
    }
    Stack.append(name);
    return prOk;
}

// A cell or an area of the formula's own sheet.
int TPtgParser::TParse::Reference(uint8_t base, TByteCursor& c) {
    switch (base) {
        case ptgRef:
        case ptgRefN: {
            const uint16_t rw = c.U16();
            const uint16_t cf = c.U16();
            // ptgRefN always holds offsets; a plain ptgRef does too inside shared tokens. Areas
            // store both rows before both columns.
            Stack.append(RefText(rw, cf, base == ptgRefN || Shared));
            break;
        }
        case ptgArea:
        case ptgAreaN: {
            const uint16_t r1 = c.U16(), r2 = c.U16();
            const uint16_t c1 = c.U16(), c2 = c.U16();
            const bool off = base == ptgAreaN || Shared;
            Stack.append(RefText(r1, c1, off) + QLatin1Char(':') + RefText(r2, c2, off));
            break;
        }
        // The error forms skip their 4 or 8 reference bytes and print #REF!.
        case ptgRefErr:
            c.Skip(4);
            Stack.append(QStringLiteral("#REF!"));
            break;
        default:  // ptgAreaErr
            c.Skip(8);
            Stack.append(QStringLiteral("#REF!"));
            break;
    }
    return prOk;
}

// A cell or an area of another sheet, named through the link table.
int TPtgParser::TParse::SheetReference(uint8_t base, TByteCursor& c) {
    const uint16_t ixti = c.U16();
    QString prefix;
    // The prefix from SheetPrefix goes before each reference, including the error forms' #REF!.
    // Only Shared makes these references offsets.
    if (!Parser.FLinks.SheetPrefix(ixti, prefix)) return prBadReference;
    if (base == ptgRef3d) {
        const uint16_t rw = c.U16(), cf = c.U16();
        Stack.append(prefix + RefText(rw, cf, Shared));
    } else if (base == ptgArea3d) {
        const uint16_t r1 = c.U16(), r2 = c.U16();
        const uint16_t c1 = c.U16(), c2 = c.U16();
        Stack.append(prefix + RefText(r1, c1, Shared) + QLatin1Char(':') + RefText(r2, c2, Shared));
    } else {
        c.Skip(base == ptgRefErr3d ? 4 : 8);
        Stack.append(prefix + QStringLiteral("#REF!"));
    }
    return prOk;
}

// A reference field pair: row, then column with its relative flags in the top bits. In shared
// formulas relative parts are offsets from the formula's cell.
QString TPtgParser::TParse::RefText(uint16_t rw, uint16_t colField, bool offsets) const {
    // Bits 15 and 14 flag a relative row and a relative column; only the low 8 bits give the
    // column, and bits 8..13 are dropped.
    const bool rowRel = colField & 0x8000;
    const bool colRel = colField & 0x4000;
    int r = rw;
    int c = colField & 0xFF;
    // Relative parts are signed and added to the formula's cell, wrapping to 16-bit rows and 8-bit
    // columns: Row 10 with rw 0xFFFF gives row 9, shown as 10, and Col 2 with column byte 0xFE
    // gives 0, shown as A. Absolute parts stay as stored.
    if (offsets) {
        if (rowRel) r = (Row + int16_t(rw)) & 0xFFFF;
        if (colRel) c = (Col + int8_t(uint8_t(c))) & 0xFF;
    }
    return CellText(r, c, rowRel, colRel);
}

// Replaces the top argc operands with the call of name on them.
bool TPtgParser::TParse::Call(const QString& name, int argc) {
    // Arguments keep stack order, deepest first; argc 0 takes nothing and gives PI(). Too few
    // operands return false, which callers report as prStackError.
    if (argc < 0 || Stack.size() < argc) return false;
    QStringList args = Stack.mid(Stack.size() - argc);
    for (int i = 0; i < argc; ++i) Stack.removeLast();
    Stack.append(name + QLatin1Char('(') + args.join(Sep) + QLatin1Char(')'));
    return true;
}

}  // namespace orv::xls
