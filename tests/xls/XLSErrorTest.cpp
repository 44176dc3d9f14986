/*
 * Checks the .xls error type. Each TXLSErrorCode must have its expected number and message
 * template. Create keeps a template's %s as written, CreateFmt fills it in, and CreateWithText
 * appends text after a space.
 */
#include <gtest/gtest.h>

#include "xls/XLSError.h"

using namespace orv::xls;

// The table pins both the numeric value of each code, 0 through 17 in order, and its exact text,
// so renumbering or rewording any code fails here.
TEST(XLSError, EveryCodeHasItsText) {
    const struct {
        TXLSErrorCode code;
        int number;
        const char* text;
    } cases[] = {
        {EXLS_NOERROR, 0, ""},
        {EXLS_NOTENOUGHBUFFER, 1, "Buffer size is too small."},
        {EXLS_STREAMNOTFOUND, 2, "Stream not found: %s. File format is not Excel 97 or higher."},
        {EXLS_BADCELLVALUE, 3, "Invalid cell value or type."},
        {EXLS_BADCELLPROPERTY, 4, "Invalid cell property value."},
        {EXLS_BADROWCOL, 5, "Invalid row or column number."},
        {EXLS_BADSHEETNAME, 6, "Invalid or duplicated sheet name."},
        {EXLS_BADSHEETNAMELENGTH, 7, "Sheet name must have a length 1..255."},
        {EXLS_BADFORMULA, 8, "Invalid formula."},
        {EXLS_BADFORMULAFUNCTION, 9, "Invalid function in formula: %s."},
        {EXLS_FMLASTRINGTOOLONG, 10, "String constants in formula must have a length 0..255."},
        {EXLS_INVALIDNAME, 11, "Invalid range name: %s."},
        {EXLS_NOSHEETS, 12, "There are no sheets in the workbook."},
        {EXLS_UNKNOWNFORMULA, 13, "Formula not recognized."},
        {EXLS_INVALIDLINKTABLE, 14, "Invalid data. Error in link table."},
        {EXLS_INVALIDDRAWING, 15, "Invalid data. Error in drawing stream."},
        {EXLS_INVALIDHLINK, 16, "Invalid data. Error in hyperlink."},
        {EXLS_OLDEXCEL, 17, "Excel 2.x-4.0 workbooks (BIFF2-BIFF4) are not supported."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(int(c.code), c.number);
        // Create takes no argument, so a template with %s shows up in what() with the %s
        // literally.
        const EXLSError e = EXLSError::Create(c.code);
        EXPECT_EQ(e.ErrorCode(), c.code);
        // The code number is streamed out when a text differs.
        EXPECT_STREQ(e.what(), c.text) << c.number;
    }
}

TEST(XLSError, FormatsAndAddedText) {
    // The argument replaces %s, and Message() returns the result as a QString.
    const EXLSError notFound = EXLSError::CreateFmt(EXLS_STREAMNOTFOUND, "Workbook");
    EXPECT_EQ(notFound.ErrorCode(), EXLS_STREAMNOTFOUND);
    EXPECT_EQ(notFound.Message(),
              QString("Stream not found: Workbook. File format is not Excel 97 or higher."));
    EXPECT_EQ(EXLSError::CreateFmt(EXLS_INVALIDNAME, "My Range").Message(),
              QString("Invalid range name: My Range."));
    // A non-ASCII argument must come through into the message unchanged.
    EXPECT_EQ(EXLSError::CreateFmt(EXLS_BADFORMULAFUNCTION, "ДАТА").Message(),
              QString("Invalid function in formula: ДАТА."));

    const EXLSError rowCol = EXLSError::CreateWithText(EXLS_BADROWCOL, "A0");
    EXPECT_EQ(rowCol.ErrorCode(), EXLS_BADROWCOL);
    // The added text follows the template after exactly one space.
    EXPECT_EQ(rowCol.Message(), QString("Invalid row or column number. A0"));

    // EXLS_NOERROR has an empty template, so its message is empty.
    EXPECT_TRUE(EXLSError::Create(EXLS_NOERROR).Message().isEmpty());
}
