# One door to the core, checked with a program's own include folders (INCLUDES, joined by "|"):
# a file that includes title_core.h compiles, and a file that includes any internal core header
# fails because the header is not found.
#   cmake -DCOMPILER=c++ -DINCLUDES=a|b -DWORK_DIR=dir -P check_door.cmake
string(REPLACE "|" ";" _dirs "${INCLUDES}")
set(_flags -std=c++20 -fsyntax-only)
foreach(_d ${_dirs})
  list(APPEND _flags "-I${_d}")
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})

function(compile header result output)
  string(REPLACE "/" "_" _stem "${header}")
  set(_src ${WORK_DIR}/includes_${_stem}.cpp)
  file(WRITE ${_src} "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} ${_flags} ${_src}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  set(${result} ${_rc} PARENT_SCOPE)
  set(${output} "${_out}${_err}" PARENT_SCOPE)
endfunction()

compile(title_core.h rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "title_core.h does not compile with these include folders:\n${out}")
endif()

foreach(internal document.h title_file.h json.h errors.h file_io.h psd/psd_layers.h psd/psd_reader.h
                 anim/anim_internal.h)
  compile(${internal} rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "the internal core header ${internal} is reachable: ${INCLUDES}")
  endif()
  # gcc: "fatal error: x.h: No such file or directory"; clang: "fatal error: 'x.h' file not found"
  if(NOT out MATCHES "fatal error: '?${internal}'?:? (No such file|file not found)")
    message(FATAL_ERROR "${internal} failed for another reason than not being found:\n${out}")
  endif()
endforeach()
message(STATUS "only title_core.h is reachable")
