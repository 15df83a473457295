# Installing the show (cmake --install) and packaging it for Debian (tools/package/deb.sh
# runs cpack -G DEB). Installed under the prefix: bin/demo (and bin/capture when the build
# has it), a desktop entry and a menu icon painted from the logo, man pages, and the
# copyright notice.
include(GNUInstallDirs)

set(DEMO_PACKAGE_NAME vantrel-tollmere)
set(DEMO_PACKAGE_VERSION 1.0.0)
set(DEMO_PACKAGE_MAINTAINER "Vantrel <vantrel@example.org>"
    CACHE STRING "The package's Maintainer field: \"Name <address>\" of whoever publishes it")

# Directories made by the install get the usual modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(package_data ${CMAKE_SOURCE_DIR}/packaging)
set(package_build ${CMAKE_BINARY_DIR}/packaging)
set(package_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DEMO_PACKAGE_NAME})

# The icon, painted by the build: whole-pixel enlargements of one 64-cell picture, so
# each size is as sharp as the logo itself.
add_subdirectory(${CMAKE_SOURCE_DIR}/tools/icon ${CMAKE_BINARY_DIR}/tools/icon)
set(DEMO_ICON_SIZES 64 128 256)
set(icon_files)
foreach(size ${DEMO_ICON_SIZES})
  set(icon ${package_build}/icons/${size}x${size}/${DEMO_PACKAGE_NAME}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_build}/icons/${size}x${size}
    COMMAND make_icon ${CMAKE_SOURCE_DIR}/assets/logo.bmp ${size} ${icon}
    DEPENDS make_icon ${CMAKE_SOURCE_DIR}/assets/logo.bmp
    COMMENT "Painting the ${size}x${size} menu icon from assets/logo.bmp"
    VERBATIM)
  list(APPEND icon_files ${icon})
  install(FILES ${icon}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Man pages and the changelog are installed compressed, as Debian keeps them; -n leaves
# the time out, so the same sources give the same bytes.
function(package_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_build}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1.partial\" && mv \"$1.partial\" \"$1\"" ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()
package_gzip(${package_data}/demo.1 ${package_build}/demo.1.gz)
package_gzip(${package_data}/capture.1 ${package_build}/capture.1.gz)
package_gzip(${package_data}/changelog ${package_build}/changelog.Debian.gz)

add_custom_target(package_files ALL DEPENDS
  ${icon_files} ${package_build}/demo.1.gz ${package_build}/changelog.Debian.gz)

install(FILES ${package_build}/demo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_data}/${DEMO_PACKAGE_NAME}.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${package_data}/copyright DESTINATION ${package_doc})
# The package is not uploaded to Debian, so its first changelog entry closes no ITP bug.
install(FILES ${package_data}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${DEMO_PACKAGE_NAME})
install(FILES ${package_build}/changelog.Debian.gz DESTINATION ${package_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DEMO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${DEMO_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_CONTACT ${DEMO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual show with tracker music")
# Lines as they appear in the control file: dpkg shows them as they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Vantrel - Tollmere is a small demoscene intro for X11 with PulseAudio. A colour\n"
  "curtain closes over black, the picture turns purple, and a lit, colour-cycling\n"
  "cube, the group's logo and a bitmap-font scroller come in while an original\n"
  "tracker module plays in a loop. Escape ends it, F11 switches to full screen.\n"
  "Everything it shows and plays is built into the program.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GLFW opens these at run time (full screen needs XRandR), so dpkg-shlibdeps does not see
# them in the binary; Mesa's drivers come with libgl1.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxrandr2, libxinerama1, libxcursor1, libxi6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
set(CPACK_STRIP_FILES ON)

# The icon's and the installed layout's tests (kept beside this file's rules rather than
# in tests/CMakeLists.txt's list, which runs before these rules exist).
if(DEMO_TESTS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()

# The compilers' version strings (.comment) are of no use in an installed program; stripping
# keeps them, so they are taken out of the installed copy.
function(package_drop_comment program)
  install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
    COMMAND_ERROR_IS_FATAL ANY)")
endfunction()

# Run once the whole project is read, so the programs are packaged wherever their targets
# are added, and capture whenever the build has it.
function(package_finish)
  install(TARGETS demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  package_drop_comment(demo)
  if(TARGET capture)
    install(TARGETS capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    package_drop_comment(capture)
    install(FILES ${package_build}/capture.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    add_custom_target(package_capture_files ALL DEPENDS ${package_build}/capture.1.gz)
    # capture hands its frames to the ffmpeg program and starts Xvfb on a machine
    # without a display; the show itself needs neither.
    string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", ffmpeg, xvfb")
  endif()
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL package_finish)
