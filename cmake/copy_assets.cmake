# Lays out assets/ beside the program: our own brand pictures, and the interface fonts taken
# from Debian's font packages (asset_fonts.cmake).
file(MAKE_DIRECTORY ${DST}/fonts ${DST}/brand)
file(GLOB _brand ${SRC}/brand/*.png)
if(_brand)
  file(COPY ${_brand} DESTINATION ${DST}/brand)
endif()
# The program and title-file icons, as a hicolor theme tree.
if(EXISTS ${SRC}/brand/icons)
  file(COPY ${SRC}/brand/icons DESTINATION ${DST}/brand)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/asset_fonts.cmake)
foreach(_f ${HV_ASSET_FONTS})
  if(EXISTS ${_f})
    file(COPY ${_f} DESTINATION ${DST}/fonts)
  endif()
endforeach()
