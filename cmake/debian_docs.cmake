# The Debian documentation files of the package:
#   copyright     Debian's machine-readable format, from packaging/copyright.in and the licence
#                 texts in licenses/ (the code linked statically into the programs)
#   changelog.gz  the release of this version
#   cmake -DSRC=<repo>/packaging -DLICENSES=<repo>/licenses -DOUT=<dir> -DVERSION=x.y.z
#         -DDATE=YYYY-MM-DD -DMAINTAINER="Name <address>" -P debian_docs.cmake

# A licence text as the body of a copyright field: each line indented by one space, an empty
# line written as " .".
function(field_body text out)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(body "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      string(APPEND body "\n .")
    else()
      string(APPEND body "\n ${line}")
    endif()
  endforeach()
  set(${out} "${body}" PARENT_SCOPE)
endfunction()

# licenses/dear-imgui.txt: a name line, the address, a blank line, then the licence, whose
# "Copyright (c) ..." line gives the holder.
file(READ ${LICENSES}/dear-imgui.txt _imgui)
string(FIND "${_imgui}" "\n\n" _start)
math(EXPR _start "${_start} + 2")
string(SUBSTRING "${_imgui}" ${_start} -1 _imgui_licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${_imgui_licence}")
set(IMGUI_COPYRIGHT "${CMAKE_MATCH_1}")
field_body("${_imgui_licence}" IMGUI_LICENSE)
configure_file(${SRC}/copyright.in ${OUT}/copyright @ONLY)

execute_process(COMMAND date -u -R -d "${DATE} 12:00"
                OUTPUT_VARIABLE _when OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${OUT}/changelog "halvorn-designer (${VERSION}) unstable; urgency=medium

  * Release ${VERSION}.

 -- ${MAINTAINER}  ${_when}
")
execute_process(COMMAND gzip -9nf ${OUT}/changelog)
