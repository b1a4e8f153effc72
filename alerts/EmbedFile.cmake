# Turns the file IN into a C++ source OUT that defines the byte array NAME
# and NAME + "Size": data that ships inside the program instead of beside it.
file(READ ${IN} _hex HEX)
string(LENGTH "${_hex}" _len)
math(EXPR _size "${_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
       _bytes "${_bytes}")
file(WRITE ${OUT} "// Made at build time from ${IN}.\n#include <cstddef>\n"
     "extern const unsigned char ${NAME}[] = {\n${_bytes}\n};\n"
     "extern const std::size_t ${NAME}Size = ${_size};\n")
