# Installing the show (cmake --install) and packaging it for Debian (tools/package/deb.sh
# runs cpack -G DEB). Two packages from one build, as Debian splits a program from its
# tools: vantrel-tollmere, the show (bin/vantrel-tollmere, a desktop entry, its AppStream
# metainfo, the menu icon painted from the logo, its man page), and vantrel-tollmere-capture
# (bin/vantrel-tollmere-capture and its man page) when the build has capture. The build
# tree keeps the short names demo and capture; installed, they are named after the show,
# so that they cannot clash with another package's programs.
include(GNUInstallDirs)

set(DEMO_PACKAGE_NAME vantrel-tollmere)
set(DEMO_CAPTURE_PACKAGE_NAME vantrel-tollmere-capture)
# The AppStream id: reverse-DNS, named for the group and the show, kept for good once
# software centres list it.
set(DEMO_APPSTREAM_ID org.vantrel.tollmere)
set(DEMO_PACKAGE_VERSION ${PROJECT_VERSION})
set(DEMO_PACKAGE_MAINTAINER "Vantrel <vantrel@example.org>"
    CACHE STRING "The package's Maintainer field: \"Name <address>\" of whoever publishes it")

# Directories made by the install get the usual modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(package_data ${CMAKE_SOURCE_DIR}/packaging)
set(package_build ${CMAKE_BINARY_DIR}/packaging)

# The icon, painted by the build: whole-pixel enlargements of one picture of cells, so each
# size is as sharp as the logo itself. Each size: its pixels, the cells a side and the
# letter it shows. The logo's own 42 x 35 letter fits from 48 cells up; below, a smaller
# drawing of it (tools/icon/letter_*.txt) on 16 or 22 cells, the 24-pixel icon holding
# the 22-cell one in a transparent pixel's border.
add_subdirectory(${CMAKE_SOURCE_DIR}/tools/icon ${CMAKE_BINARY_DIR}/tools/icon)
set(icon_letters_16 ${CMAKE_SOURCE_DIR}/tools/icon/letter_16.txt)
set(icon_letters_22 ${CMAKE_SOURCE_DIR}/tools/icon/letter_22.txt)
set(icon_letters_logo ${CMAKE_SOURCE_DIR}/assets/logo.bmp)
set(DEMO_ICONS
  16:16:16  22:22:22  24:22:22  32:16:16  48:48:logo  64:64:logo  128:64:logo  256:64:logo)
set(icon_files)
foreach(icon_row ${DEMO_ICONS})
  string(REPLACE ":" ";" icon_row ${icon_row})
  list(GET icon_row 0 size)
  list(GET icon_row 1 grid)
  list(GET icon_row 2 letters)
  set(letters ${icon_letters_${letters}})
  set(icon ${package_build}/icons/${size}x${size}/${DEMO_PACKAGE_NAME}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_build}/icons/${size}x${size}
    COMMAND make_icon ${letters} ${grid} ${size} ${icon}
    DEPENDS make_icon ${letters}
    COMMENT "Painting the ${size}x${size} menu icon on ${grid} cells"
    VERBATIM)
  list(APPEND icon_files ${icon})
  install(FILES ${icon} COMPONENT show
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
# The show is a demo, so its page is in section 6 (games and demos); capture is a tool.
package_gzip(${package_data}/demo.1 ${package_build}/${DEMO_PACKAGE_NAME}.6.gz)
package_gzip(${package_data}/capture.1 ${package_build}/${DEMO_CAPTURE_PACKAGE_NAME}.1.gz)
package_gzip(${package_data}/changelog ${package_build}/changelog.Debian.gz)

add_custom_target(package_files ALL DEPENDS
  ${icon_files} ${package_build}/${DEMO_PACKAGE_NAME}.6.gz ${package_build}/changelog.Debian.gz)

install(FILES ${package_build}/${DEMO_PACKAGE_NAME}.6.gz COMPONENT show
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${package_data}/${DEMO_PACKAGE_NAME}.desktop COMPONENT show
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
# What software centres (GNOME Software, KDE Discover) list the show by.
install(FILES ${package_data}/${DEMO_APPSTREAM_ID}.metainfo.xml COMPONENT show
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# Each package has its own copy of the copyright notice and the changelog, as Debian asks.
function(package_docs component package)
  install(FILES ${package_data}/copyright ${package_build}/changelog.Debian.gz
    COMPONENT ${component} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
endfunction()
package_docs(show ${DEMO_PACKAGE_NAME})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${DEMO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${DEMO_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_CONTACT ${DEMO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${DEMO_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# A component's depends on another are a Depends on its package at this very version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# Each component's Description: its first line is the synopsis, the rest is shown as it is
# written (dpkg keeps the lines).
set(CPACK_DEBIAN_SHOW_PACKAGE_NAME ${DEMO_PACKAGE_NAME})
string(CONCAT CPACK_COMPONENT_SHOW_DESCRIPTION
  "real-time audiovisual show with tracker music\n"
  "Vantrel - Tollmere is a small demoscene intro for X11 with PulseAudio. A colour\n"
  "curtain closes over black, the picture turns purple, and a lit, colour-cycling\n"
  "cube, the group's logo and a bitmap-font scroller come in while an original\n"
  "tracker module plays in a loop. Escape ends it, F11 switches to full screen.\n"
  "Everything it shows and plays is built into the program.\n"
  "\n"
  "The program that records the show to a video file is in the package\n"
  "${DEMO_CAPTURE_PACKAGE_NAME}.")
# GLFW opens these at run time (full screen needs XRandR), so dpkg-shlibdeps does not see
# them in the binary; Mesa's drivers come with libgl1. The show runs silently without a
# sound server. Either one satisfies a desktop that has it; on a machine with neither, apt
# installs the first: PipeWire's, Debian 12's default, which brings 122 packages with the
# show against 210 with PulseAudio (whose ALSA plugins pull in FFmpeg's codec library).
set(CPACK_DEBIAN_SHOW_PACKAGE_DEPENDS "libxrandr2, libxinerama1, libxcursor1, libxi6")
set(CPACK_DEBIAN_SHOW_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio")

# The icon's and the installed layout's tests (kept beside this file's rules rather than
# in tests/CMakeLists.txt's list, which runs before these rules exist).
if(DEMO_TESTS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()

# Installs TARGET's program as bin/NAME in COMPONENT: stripped when the install strips
# (cpack does), and without the compilers' version strings (.comment), of no use in an
# installed program, which stripping keeps.
function(package_program target name component)
  install(PROGRAMS $<TARGET_FILE:${target}> RENAME ${name} COMPONENT ${component}
    DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND ${CMAKE_STRIP} \"${installed}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
    execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment \"${installed}\"
      COMMAND_ERROR_IS_FATAL ANY)" COMPONENT ${component})
endfunction()

# Run once the whole project is read, so the programs are packaged wherever their targets
# are added, and capture whenever the build has it.
function(package_finish)
  package_program(demo ${DEMO_PACKAGE_NAME} show)
  set(CPACK_COMPONENTS_ALL show)
  if(TARGET capture)
    package_program(capture ${DEMO_CAPTURE_PACKAGE_NAME} capture)
    install(FILES ${package_build}/${DEMO_CAPTURE_PACKAGE_NAME}.1.gz COMPONENT capture
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    package_docs(capture ${DEMO_CAPTURE_PACKAGE_NAME})
    add_custom_target(package_capture_files ALL
      DEPENDS ${package_build}/${DEMO_CAPTURE_PACKAGE_NAME}.1.gz)
    list(APPEND CPACK_COMPONENTS_ALL capture)
    set(CPACK_DEBIAN_CAPTURE_PACKAGE_NAME ${DEMO_CAPTURE_PACKAGE_NAME})
    set(CPACK_COMPONENT_CAPTURE_DEPENDS show)
    string(CONCAT CPACK_COMPONENT_CAPTURE_DESCRIPTION
      "record the Vantrel - Tollmere show to video files\n"
      "${DEMO_CAPTURE_PACKAGE_NAME} draws the show frame by frame at an exact\n"
      "time step in a hidden window, renders its music sample for sample beside it,\n"
      "and has ffmpeg encode both, usually faster than real time: H.264 and AAC in\n"
      "an .mp4 file ready to upload, lossless FFV1 and FLAC in an .mkv file, or\n"
      "numbered PNG frames with the music as a WAV file. Picture and sound stay in\n"
      "sync over any length.\n"
      "\n"
      "Without an X display it draws on a private Xvfb server of its own.")
    # capture hands its frames to the ffmpeg program, and starts Xvfb on a machine
    # without a display.
    set(CPACK_DEBIAN_CAPTURE_PACKAGE_DEPENDS "ffmpeg")
    set(CPACK_DEBIAN_CAPTURE_PACKAGE_RECOMMENDS "xvfb")
  endif()
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL package_finish)
