// Fonts, cell formats (XF), number formats and the palette of the workbook's globals.
#include "common/CodePage.h"
#include "common/FormatCodes.h"
#include "xls/XLSReader.h"
#include "xls/XLSText.h"

namespace orv::xls {

void TXLSReader::HandleFont() {
    TVirtualFontTable& fonts = FWorkbook.FontTable();
    if (!FFontRecordsExist) {
        fonts.Clear();
        FFontRecordsExist = true;
    }
    const QByteArray& d = FBIFFRecord->Data().Bytes();
    // An Excel 5.0/95 workbook without a CODEPAGE record: its 8-bit texts are in the code page
    // of the fonts' character set (Russian Excel's fonts say 204, windows-1251), the name of
    // this font among them.
    if (FBiff5 && FCodePageSource == TCodePageSource::None && d.size() > kFontCharSetOffset) {
        const int codePage = CodePageOfCharSet(uint8_t(d[kFontCharSetOffset]));
        if (codePage != 0 && CanDecodeCodePage(codePage))
            UseCodePage(codePage, TCodePageSource::Font);
    }
    fonts.ClearBuffer();
    DecodeFontRecord(reinterpret_cast<const uint8_t*>(d.constData()), size_t(d.size()), FCodePage,
                     fonts.Buffer(), FBiff5);
    fonts.SaveChangedBufferWithDuplicates();
}

void TXLSReader::HandleXF() {
    TVirtualXFTable& xfs = FWorkbook.XFTable();
    if (!FXFRecordsExist) {
        xfs.Clear();
        FXFRecordsExist = true;
    }
    const QByteArray& d = FBIFFRecord->Data().Bytes();
    TXFData& xf = xfs.ClearBuffer();
    const auto* bytes = reinterpret_cast<const uint8_t*>(d.constData());
    if (FBiff5)
        DecodeXFRecordBiff5(bytes, size_t(d.size()), xf);
    else
        DecodeXFRecord(bytes, size_t(d.size()), xf);
    if (xf.FontIndex > 3) --xf.FontIndex;  // the file's font numbering skips 4
    TFormatStrings& formats = FWorkbook.FormatStrings();
    int position = formats.GetIndexByIfmt(xf.FormatIndex);
    // An East-Asian built-in date the workbook does not define gets its entry, without a text:
    // it shows as the regional settings show dates.
    if (position < 0 && IsEastAsianDateFormatId(xf.FormatIndex))
        position = formats.AddFormatAndIfmt(QString(), xf.FormatIndex);
    xf.FormatIndex = uint16_t(position < 0 ? 0 : position);
    xfs.SaveChangedBufferWithDuplicates();
    FBaseValueTypes.clear();
}

void TXLSReader::HandleFormat() {
    TByteCursor c = Data();
    const uint16_t ifmt = c.U16();
    const QString text = FBiff5 ? ReadByteString(c, 1, FCodePage) : ReadXLString(c, FCodePage);
    FWorkbook.FormatStrings().AddFormatAndIfmt(text, ifmt);
    FBaseValueTypes.clear();
}

void TXLSReader::HandlePalette() {
    TByteCursor c = Data();
    const uint16_t count = c.U16();
    for (int i = 0; i < count && c.Remaining() >= 4; ++i) {
        const uint8_t r = c.U8(), g = c.U8(), b = c.U8();
        c.Skip(1);
        if (i < 58)
            FWorkbook.Palette().SetColor(TXLColorIndex(i + 1), uint32_t(r) << 16 | g << 8 | b);
    }
}

}  // namespace orv::xls
