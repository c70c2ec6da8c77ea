# Folders are layers: every #include "..." line of the sources is read and the folder it reaches
# must be one its own folder may use (the list below, lowest first). An include that reaches
# nothing here (the toolkit's headers, system headers) is not an edge.
#   cmake -DROOT=source-dir [-DPROBE_FILE=editor/ui/x.cpp -DPROBE_INCLUDE=state/editor_state.h]
#         -P check_layers.cmake
# PROBE_FILE/PROBE_INCLUDE add one include line that no file has, to show that the check refuses it.

# Each entry: a folder and the folders it may include. Within a folder anything goes.
set(_layers
  "common:"
  "core:common"
  "codecs:core common"
  "fields:core common"
  "fonts:common"
  "text:common fonts"
  "ograf:core common fields fonts"
  "video:core common"
  "editor/ui:core common fonts text"
  "editor/gl:core common"
  "editor/state:editor/ui editor/gl core common fields fonts"
  "editor/anim:editor/state editor/ui editor/gl core common fields"
  "editor/canvas:editor/anim editor/state editor/ui editor/gl core common fields fonts text"
  "editor/files:editor/canvas editor/anim editor/state editor/ui editor/gl core common fields ograf video"
  "editor/import:editor/files editor/canvas editor/state editor/ui editor/gl core common fields"
  "editor/panels:editor/import editor/files editor/canvas editor/anim editor/state editor/ui editor/gl core common fields fonts video"
  "editor/shell:editor/panels editor/import editor/files editor/canvas editor/anim editor/state editor/ui editor/gl core common codecs fields fonts ograf video"
  "tools/hvtool:core common codecs fields fonts ograf"
  "tools/brand:editor/shell editor/ui editor/gl core common codecs"
  "tools/desktop:editor/shell")
# Upward edges allowed for a reason, as "from>to" (none: the command table and the Photoshop
# dialog are reached from below through the hooks the shell installs, state/shell_hooks.h).
set(_upward "")

set(_libraries common core codecs fields fonts text ograf video)

foreach(_entry ${_layers})
  string(REPLACE ":" ";" _parts "${_entry}X") # X keeps an empty list as a second element
  list(GET _parts 0 _from)
  list(GET _parts 1 _to)
  string(REGEX REPLACE "X$" "" _to "${_to}")
  string(REPLACE " " ";" _to "${_to}")
  list(APPEND _known ${_from})
  set(_may_${_from} ${_to})
endforeach()

function(folder_of rel out)
  string(REPLACE "/" ";" _p "${rel}")
  list(GET _p 0 _top)
  if(_top STREQUAL "editor" OR _top STREQUAL "tools")
    list(GET _p 1 _sub)
    set(${out} "${_top}/${_sub}" PARENT_SCOPE)
  else()
    set(${out} "${_top}" PARENT_SCOPE)
  endif()
endfunction()

# The file an include line names, relative to ROOT, or "" when it is none of ours.
function(resolve rel inc out)
  get_filename_component(_dir "${ROOT}/${rel}" DIRECTORY)
  set(_found "")
  if(EXISTS "${_dir}/${inc}")
    set(_found "${_dir}/${inc}")
  elseif(EXISTS "${ROOT}/editor/${inc}")
    set(_found "${ROOT}/editor/${inc}")
  else()
    foreach(_lib ${_libraries})
      if(NOT _found AND EXISTS "${ROOT}/${_lib}/${inc}")
        set(_found "${ROOT}/${_lib}/${inc}")
      endif()
    endforeach()
  endif()
  if(_found)
    file(RELATIVE_PATH _found "${ROOT}" "${_found}")
  endif()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

set(_failures "")
function(check rel inc)
  resolve("${rel}" "${inc}" _target)
  if(NOT _target)
    return()
  endif()
  folder_of("${rel}" _from)
  folder_of("${_target}" _to)
  if(_from STREQUAL _to)
    return()
  endif()
  list(FIND _known "${_from}" _k)
  if(_k LESS 0)
    set(_failures "${_failures}\n  ${rel}: its folder ${_from} is not in the list" PARENT_SCOPE)
    return()
  endif()
  list(FIND _may_${_from} "${_to}" _ok)
  list(FIND _upward "${_from}>${_to}" _up)
  if(_ok LESS 0 AND _up LESS 0)
    set(_failures "${_failures}\n  ${_from} -> ${_to}: ${rel} includes ${inc}" PARENT_SCOPE)
  endif()
endfunction()

set(_globs "")
foreach(_top ${_libraries} editor tools)
  list(APPEND _globs "${ROOT}/${_top}/*.h" "${ROOT}/${_top}/*.cpp" "${ROOT}/${_top}/*.c")
endforeach()
file(GLOB_RECURSE _sources ${_globs})
foreach(_file ${_sources})
  file(RELATIVE_PATH _rel "${ROOT}" "${_file}")
  file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line ${_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _inc "${_line}")
    check("${_rel}" "${_inc}")
  endforeach()
endforeach()
if(PROBE_FILE)
  check("${PROBE_FILE}" "${PROBE_INCLUDE}")
endif()

if(_failures)
  message(FATAL_ERROR "includes across the layers that the list does not allow:${_failures}")
endif()
list(LENGTH _sources _count)
message(STATUS "the includes of ${_count} files keep to the layers")
