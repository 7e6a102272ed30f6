# Installing the program and packaging it for Debian.
#
#   bin/toolbox
#   lib/orvanta/libplatform.so, libptrhooks.so   found through RUNPATH $ORIGIN
#   share/applications/orvanta.desktop           the desktop entry
#   share/icons/hicolor/{32x32,128x128}/apps/orvanta.png
#   share/orvanta/                               the read-only data directory
#   share/orvanta/autostart/orvanta.desktop      to copy to ~/.config/autostart
#
# The program finds share/orvanta/ beside its bin/ directory (files::PlacesFor),
# so an installed tree may be moved as a whole. Read-only data files are
# declared with orvanta_share_files(): they are installed into share/orvanta/
# and copied beside the program in the build tree, where the program looks
# for them when it runs from there.
include(GNUInstallDirs)

set(ORVANTA_LIB_DIR "lib/orvanta")
set(ORVANTA_SHARE_DIR "${CMAKE_INSTALL_DATADIR}/orvanta")

# orvanta_share_files(<file>... [DESTINATION <subfolder>])
function(orvanta_share_files)
  cmake_parse_arguments(ARG "" "DESTINATION" "" ${ARGN})
  set(sub "")
  if(ARG_DESTINATION)
    set(sub "/${ARG_DESTINATION}")
  endif()
  install(FILES ${ARG_UNPARSED_ARGUMENTS} DESTINATION "${ORVANTA_SHARE_DIR}${sub}")
  foreach(file IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(name "${file}" NAME)
    add_custom_command(TARGET toolbox POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:toolbox>${sub}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "$<TARGET_FILE_DIR:toolbox>${sub}/${name}")
  endforeach()
endfunction()

set_target_properties(toolbox PROPERTIES INSTALL_RPATH "$ORIGIN/../${ORVANTA_LIB_DIR}")
set_target_properties(ptrhooks PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS toolbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS platform ptrhooks LIBRARY DESTINATION ${ORVANTA_LIB_DIR} NAMELINK_SKIP)

set(desktop "${PROJECT_SOURCE_DIR}/resources/desktop")
configure_file("${desktop}/orvanta.desktop.in" "${PROJECT_BINARY_DIR}/desktop/orvanta.desktop" @ONLY)
configure_file("${desktop}/orvanta-autostart.desktop.in" "${PROJECT_BINARY_DIR}/desktop/autostart/orvanta.desktop" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/desktop/orvanta.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_BINARY_DIR}/desktop/autostart/orvanta.desktop" DESTINATION "${ORVANTA_SHARE_DIR}/autostart")
foreach(size 32 128)
  install(FILES "${desktop}/orvanta-${size}.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME orvanta.png)
endforeach()

# cpack -G DEB: the dependencies are worked out from the libraries the
# program links (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR "Orvanta")
set(CPACK_PACKAGE_CONTACT "Orvanta developers <orvanta@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "presentation aid: draw, highlight and zoom over any application")
set(CPACK_PACKAGE_DESCRIPTION
    "A right-button gesture anywhere on the screen calls up a small toolbar whose tools work over whatever application is showing: pens and highlighters, shapes, blinds and spotlights, zoom, a clock and a break countdown, and slide shows of captured screens.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/platform" "${PROJECT_BINARY_DIR}/ptrhooks")
# Debian's container tool installs a program of the same name.
set(CPACK_DEBIAN_PACKAGE_CONFLICTS "podman-toolbox")
# Text in the tools needs a font; any sans face does.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
