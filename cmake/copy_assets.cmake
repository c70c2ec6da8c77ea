# Lays out assets/ beside the program: our own brand pictures, and the interface fonts taken
# from Debian's font packages (fonts-inter, fonts-jetbrains-mono; fallbacks fonts-dejavu-core
# and fonts-liberation2), which are not kept in the repository.
file(MAKE_DIRECTORY ${DST}/fonts ${DST}/brand)
file(GLOB _brand ${SRC}/brand/*)
if(_brand)
  file(COPY ${_brand} DESTINATION ${DST}/brand)
endif()
set(_fonts
  /usr/share/fonts/opentype/inter/Inter-Regular.otf
  /usr/share/fonts/opentype/inter/Inter-Medium.otf
  /usr/share/fonts/opentype/inter/Inter-SemiBold.otf
  /usr/share/fonts/opentype/inter/Inter-Bold.otf
  /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf
  /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf)
foreach(_f ${_fonts})
  if(EXISTS ${_f})
    file(COPY ${_f} DESTINATION ${DST}/fonts)
  endif()
endforeach()
