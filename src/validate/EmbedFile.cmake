# Writes the bytes of INPUT as a C++ array SYMBOL (with SYMBOL##Size) into OUTPUT.
# Usage: cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P EmbedFile.cmake
file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _len)
math(EXPR _size "${_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
# Sixteen bytes a line keeps the generated source readable in a debugger.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " _bytes "${_bytes}")
get_filename_component(_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${_name}; edit the .xsd file, not this one.
#include <cstddef>

namespace orv::embedded {

extern const unsigned char ${SYMBOL}[];
extern const std::size_t ${SYMBOL}Size;

const unsigned char ${SYMBOL}[] = {
    ${_bytes}
};
const std::size_t ${SYMBOL}Size = ${_size};

}  // namespace orv::embedded
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
