cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...)
# Writes OUT, a JavaScript module with one `export const` per number that HEADER (a C header)
# names with the TC_ prefix: each enumerator given a value and each `#define TC_NAME number`, in
# the header's order, named without the prefix (TC_MAX_KEYS becomes MAX_KEYS) and with C's number
# suffixes dropped (600.0f becomes 600.0). Run at build time:
#   cmake -DHEADER=... -DOUT=... -P js_constants.cmake
file(READ ${HEADER} _text)
get_filename_component(_header_name ${HEADER} NAME)
# Comments may quote names and numbers; only code counts.
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" _text "${_text}")
string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")

set(_number "-?[0-9]+(\\.[0-9]+)?[uUlLfF]*")
string(REGEX MATCHALL "#define[ \t]+TC_[A-Z0-9_]+[ \t]+${_number}[ \t]*\n|TC_[A-Z0-9_]+[ \t\n]*=[ \t\n]*${_number}[ \t\n]*[,}]"
       _found "${_text}")
if(NOT _found)
  message(FATAL_ERROR "${HEADER} names no TC_ numbers")
endif()

set(_body "// constants.mjs — the title core's numbers (enumerations and limits) for the graphic,\n")
string(APPEND _body "// generated at build time from ${_header_name} by cmake/js_constants.cmake; do not edit.\n\n")
set(_names "")
foreach(_entry ${_found})
  string(REGEX MATCH "TC_([A-Z0-9_]+)" _ignored "${_entry}")
  set(_name ${CMAKE_MATCH_1})
  string(REGEX MATCH "(-?[0-9]+(\\.[0-9]+)?)[uUlLfF]*[ \t\n]*[,}]?[ \t\n]*$" _ignored "${_entry}")
  set(_value ${CMAKE_MATCH_1})
  if(_name IN_LIST _names)
    message(FATAL_ERROR "${HEADER} gives TC_${_name} twice")
  endif()
  list(APPEND _names ${_name})
  string(APPEND _body "export const ${_name} = ${_value};\n")
endforeach()

file(WRITE ${OUT}.tmp "${_body}")
file(RENAME ${OUT}.tmp ${OUT})
