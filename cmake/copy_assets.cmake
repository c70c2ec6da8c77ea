# Lays out assets/ beside the program: our own brand pictures, and the interface fonts taken
# from Debian's font packages, which are not kept in the repository. The interface faces are
# Inter (fonts-inter ships it as OpenType/CFF) and JetBrains Mono (fonts-jetbrains-mono); the
# DejaVu (fonts-dejavu-core) and Liberation (fonts-liberation2) faces are the fallbacks when
# those are missing.
file(MAKE_DIRECTORY ${DST}/fonts ${DST}/brand)
file(GLOB _brand ${SRC}/brand/*.png)
if(_brand)
  file(COPY ${_brand} DESTINATION ${DST}/brand)
endif()
# The program and title-file icons, as a hicolor theme tree.
if(EXISTS ${SRC}/brand/icons)
  file(COPY ${SRC}/brand/icons DESTINATION ${DST}/brand)
endif()
set(_fonts
  /usr/share/fonts/opentype/inter/Inter-Regular.otf
  /usr/share/fonts/opentype/inter/Inter-SemiBold.otf
  /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf
  /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-SemiBold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
  /usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf
  /usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf)
foreach(_f ${_fonts})
  if(EXISTS ${_f})
    file(COPY ${_f} DESTINATION ${DST}/fonts)
  endif()
endforeach()
