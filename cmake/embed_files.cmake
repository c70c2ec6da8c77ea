# Writes OUT, a C++ source that holds each file of FILES (a comma-separated list) as bytes, with a table
# `kEmbeddedFiles` of { name, data, size } entries named after the files (without folders), as
# HEADER declares them. Run at build time:
#   cmake -DOUT=... -DFILES=... -DNAMESPACE=... -DHEADER=... -P embed_files.cmake
set(_body "// Generated from the files it holds; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\nnamespace {\n")
string(REPLACE "," ";" _files "${FILES}")
set(_table "")
set(_i 0)
foreach(_f ${_files})
  get_filename_component(_name ${_f} NAME)
  file(READ ${_f} _hex HEX)
  string(LENGTH "${_hex}" _len)
  math(EXPR _size "${_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" _bytes "${_bytes}")
  string(APPEND _body "const unsigned char kFile${_i}[] = {\n${_bytes}0};\n")
  string(APPEND _table "    {\"${_name}\", kFile${_i}, ${_size}},\n")
  math(EXPR _i "${_i} + 1")
endforeach()
string(APPEND _body "} // namespace\n\n")
string(APPEND _body "extern const EmbeddedFile kEmbeddedFiles[] = {\n${_table}};\nextern const size_t kEmbeddedFileCount = ${_i};\n\n} // namespace ${NAMESPACE}\n")
file(WRITE ${OUT}.tmp "${_body}")
file(RENAME ${OUT}.tmp ${OUT})
