#pragma once

namespace orv {

// libxml2 reads a windows-1251 document through iconv, a general path that costs about as much
// as the parsing itself on a long book. This puts a table converter in its place for the name
// "windows-1251" (in any letter case), for every parser of the process. It converts as iconv
// does: the byte 0x98, which the code page leaves unassigned, fails the conversion at that byte,
// and so does a character the code page lacks on the way out. Safe to call from any thread, any
// number of times; the first call registers it.
void UseTableCp1251();

// The converter's two directions in libxml2's form (exposed for tests): the bytes written, with
// *aInLen set to the bytes taken and *aOutLen to those written; -2 when the text cannot be
// converted at *aInLen.
int Cp1251ToUtf8(unsigned char* aOut, int* aOutLen, const unsigned char* aIn, int* aInLen);
int Utf8ToCp1251(unsigned char* aOut, int* aOutLen, const unsigned char* aIn, int* aInLen);

}  // namespace orv
