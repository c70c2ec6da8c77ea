# Lays out licenses/ beside the programs: the licence of every library they link and of the
# interface fonts. Our own folder holds what no system package ships (Dear ImGui comes from a
# PyPI package without its licence file); the rest is Debian's copyright file of each package.
#   cmake -DSRC=<repo>/licenses -DDST=<bin>/licenses -P copy_licenses.cmake
file(MAKE_DIRECTORY ${DST})
file(GLOB _own ${SRC}/*.txt)
file(COPY ${_own} DESTINATION ${DST})
# name in licenses/ = Debian package whose copyright file it is
set(_packages
  glfw=libglfw3
  stb=libstb-dev
  libpng=libpng16-16
  libjpeg-turbo=libjpeg62-turbo
  zlib=zlib1g
  opengl-libglvnd=libglvnd0
  fontconfig=libfontconfig1
  freetype=libfreetype6
  harfbuzz=libharfbuzz0b
  fribidi=libfribidi0
  libunibreak=libunibreak1
  font-inter=fonts-inter
  font-jetbrains-mono=fonts-jetbrains-mono
  font-dejavu=fonts-dejavu-core
  font-liberation=fonts-liberation2)
foreach(_entry ${_packages})
  string(REPLACE "=" ";" _pair ${_entry})
  list(GET _pair 0 _name)
  list(GET _pair 1 _package)
  set(_from /usr/share/doc/${_package}/copyright)
  if(EXISTS ${_from})
    configure_file(${_from} ${DST}/${_name}.txt COPYONLY)
  else()
    message(WARNING "no ${_from}: licenses/${_name}.txt is missing (run scripts/setup)")
  endif()
endforeach()
