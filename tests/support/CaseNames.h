#pragma once
// Names of the cases of parameterised tests, made from the case tables' own names, so that
// `ctest -N` and --gtest_list_tests show "BothKinds/SchemaViolation.Test/Version504" rather than
// the bytes of the case.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "format/ConversionSettings.h"

namespace orv {

inline void PrintTo(BookKind kind, std::ostream* os) {
    *os << (kind == BookKind::PurchaseBook ? "PurchaseBook" : "AdditionalSheet");
}

inline void PrintTo(PartyIdLayout layout, std::ostream* os) {
    *os << (layout == PartyIdLayout::Combined1C ? "Combined1C" : "SeparateColumns");
}

namespace test {

// A test name from a text: its runs of ASCII letters and digits, each begun with a capital
// ("index of 8.1 in a book of 8" → "IndexOf81InABookOf8", "xlsx/lo-book.xlsx" →
// "XlsxLoBookXlsx"). GoogleTest refuses a name that comes out empty or twice in one table.
inline std::string CaseName(const std::string& text) {
    std::string name;
    bool wordStart = true;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || !std::isalnum(c)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? char(std::toupper(c)) : char(c);
        wordStart = false;
    }
    return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P: the case's name made of what its PrintTo
// prints, so that a table gives each case a PrintTo that says its name.
struct NameFromPrint {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return CaseName(testing::PrintToString(info.param));
    }
};

}  // namespace test
}  // namespace orv
