# Install rules and the Debian package (CPack's DEB generator): scripts/package builds
# build/halvorn-designer_VERSION_amd64.deb. Everything lands under /usr; the program finds its
# assets in ../share/halvorn-designer from its own folder, so the package runs under any root.
# The desktop entry and MIME package are the texts the editor registers per user
# (make_desktop_files); the icons are the same hicolor tree.
include(GNUInstallDirs)
set(HV_PKG_OUT ${CMAKE_BINARY_DIR}/package-files)
set(HV_PKG_SRC ${CMAKE_SOURCE_DIR}/packaging)
set(HV_APPSTREAM_ID com.tavrel.HalvornDesigner)
set(HV_MAINTAINER "Tavrel Technologies <packages@tavrel.example>")
set(HV_SHARE ${CMAKE_INSTALL_DATADIR}/halvorn-designer)
set(HV_DOC ${CMAKE_INSTALL_DATADIR}/doc/halvorn-designer)

# Generated files: desktop entry and MIME package, man pages (gzipped), AppStream metadata,
# the machine-readable copyright file and the changelog.
add_custom_command(OUTPUT ${HV_PKG_OUT}/halvorn-designer.desktop ${HV_PKG_OUT}/halvorn-designer.xml
  COMMAND make_desktop_files ${HV_PKG_OUT}
  DEPENDS make_desktop_files)
set(_man_pages)
foreach(_page halvorn-designer.1 hvtool.1)
  add_custom_command(OUTPUT ${HV_PKG_OUT}/${_page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HV_PKG_OUT}
    COMMAND gzip -9n -c ${HV_PKG_SRC}/${_page} > ${HV_PKG_OUT}/${_page}.gz
    DEPENDS ${HV_PKG_SRC}/${_page})  # not VERBATIM: the shell redirects the output
  list(APPEND _man_pages ${HV_PKG_OUT}/${_page}.gz)
endforeach()
configure_file(${HV_PKG_SRC}/metainfo.xml.in ${HV_PKG_OUT}/${HV_APPSTREAM_ID}.metainfo.xml @ONLY)
add_custom_command(OUTPUT ${HV_PKG_OUT}/copyright ${HV_PKG_OUT}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DSRC=${HV_PKG_SRC} -DLICENSES=${CMAKE_SOURCE_DIR}/licenses -DOUT=${HV_PKG_OUT}
          -DVERSION=${PROJECT_VERSION} -DDATE=${HV_RELEASE_DATE} "-DMAINTAINER=${HV_MAINTAINER}"
          -P ${CMAKE_SOURCE_DIR}/cmake/debian_docs.cmake
  DEPENDS ${HV_PKG_SRC}/copyright.in ${CMAKE_SOURCE_DIR}/cmake/debian_docs.cmake
          ${CMAKE_SOURCE_DIR}/licenses/dear-imgui.txt
  VERBATIM)
add_custom_target(package_files ALL DEPENDS
  ${HV_PKG_OUT}/halvorn-designer.desktop ${_man_pages} ${HV_PKG_OUT}/copyright)

install(TARGETS halvorn-designer hvtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/brand/ DESTINATION ${HV_SHARE}/brand
  FILES_MATCHING PATTERN "*.png" PATTERN "icons" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/brand/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${HV_PKG_OUT}/halvorn-designer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${HV_PKG_OUT}/halvorn-designer.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${HV_PKG_OUT}/${HV_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${HV_PKG_OUT}/copyright ${HV_PKG_OUT}/changelog.gz DESTINATION ${HV_DOC})
# The window icon is read from the assets' hicolor tree: a link to the installed theme's, and the
# fonts are links into the font packages (Recommends), not copies. Relative links, so that an
# unpacked package keeps them inside its root.
install(CODE "
  include(${CMAKE_SOURCE_DIR}/cmake/asset_fonts.cmake)
  set(_share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HV_SHARE}\")
  file(MAKE_DIRECTORY \"\${_share}/brand/icons\" \"\${_share}/fonts\")
  file(CREATE_LINK ../../../icons/hicolor \"\${_share}/brand/icons/hicolor\" SYMBOLIC)
  foreach(_f \${HV_ASSET_FONTS})
    get_filename_component(_name \${_f} NAME)
    file(RELATIVE_PATH _to \"\${CMAKE_INSTALL_PREFIX}/${HV_SHARE}/fonts\" \${_f})
    file(CREATE_LINK \${_to} \"\${_share}/fonts/\${_name}\" SYMBOLIC)
  endforeach()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvorn-designer)
set(CPACK_PACKAGE_VENDOR "Tavrel Technologies")
set(CPACK_PACKAGE_CONTACT "${HV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "designer for broadcast on-air titles")
set(CPACK_PACKAGE_DESCRIPTION "Halvorn Title Designer composes on-air graphics (lower thirds, corner bugs,
bands, full-screen captions) from text, box, circle and picture layers, each
with its look and its In and Out animation. It previews titles, imports
Photoshop files layer by layer, exports PNG pictures and OGraf web graphics,
and saves .hvnt title files for the Halvorn playout application.

The package also holds hvtool, command-line access to title files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-inter, fonts-jetbrains-mono, fonts-dejavu-core, fonts-liberation2, fonts-noto-core, fonts-droid-fallback, fonts-nanum, zenity | kdialog")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# No maintainer scripts: the triggers of shared-mime-info, desktop-file-utils and
# hicolor-icon-theme refresh their databases when the package's files come and go.
include(CPack)
