# Installing the show (cmake --install), in two components that tools/package/deb.sh makes
# into Debian packages, as Debian splits a program from its tools: vantrel-tollmere, the
# show (bin/vantrel-tollmere, a desktop entry, its AppStream metainfo, the menu icon
# painted from the logo, its man page), and vantrel-tollmere-capture
# (bin/vantrel-tollmere-capture and its man page) when the build has capture. The build
# tree keeps the short names demo and capture; installed, they are named after the show,
# so that they cannot clash with another package's programs. What each package depends on
# is in packaging/control.
include(GNUInstallDirs)

set(DEMO_PACKAGE_NAME vantrel-tollmere)
set(DEMO_CAPTURE_PACKAGE_NAME vantrel-tollmere-capture)
# The AppStream id: reverse-DNS, named for the group and the show, kept for good once
# software centres list it.
set(DEMO_APPSTREAM_ID org.vantrel.tollmere)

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

# Man pages, the changelog and the news are installed compressed, as Debian keeps them; -n
# leaves the time out, so the same sources give the same bytes.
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
package_gzip(${package_data}/NEWS ${package_build}/NEWS.Debian.gz)

add_custom_target(package_files ALL DEPENDS ${icon_files} ${package_build}/${DEMO_PACKAGE_NAME}.6.gz
  ${package_build}/changelog.Debian.gz ${package_build}/NEWS.Debian.gz)

# The metainfo is written for AppStream 1.0, which calls the older <developer_name>
# deprecated; an AppStream before 1.0 (Debian 12's 0.16) knows only that one, and calls
# <developer> unknown. Built where an older appstreamcli is installed, the installed copy
# names the developer the older way, so that it reads clean on the release it is built on.
set(metainfo_source ${package_data}/${DEMO_APPSTREAM_ID}.metainfo.xml)
set(metainfo ${package_build}/${DEMO_APPSTREAM_ID}.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${metainfo_source})
file(READ ${metainfo_source} metainfo_text)
find_program(APPSTREAMCLI appstreamcli)
set(appstream_version 1.0)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} --version OUTPUT_VARIABLE appstream_says ERROR_QUIET)
  if(appstream_says MATCHES "([0-9]+\\.[0-9]+(\\.[0-9]+)?)")
    set(appstream_version ${CMAKE_MATCH_1})
  endif()
endif()
if(appstream_version VERSION_LESS 1.0)
  string(REGEX REPLACE "<developer id=\"[^\"]*\">[ \n]*<name>([^<]*)</name>[ \n]*</developer>"
    "<developer_name>\\1</developer_name>" metainfo_text "${metainfo_text}")
endif()
file(GENERATE OUTPUT ${metainfo} CONTENT "${metainfo_text}")

install(FILES ${package_build}/${DEMO_PACKAGE_NAME}.6.gz COMPONENT show
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${package_data}/${DEMO_PACKAGE_NAME}.desktop COMPONENT show
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
# What software centres (GNOME Software, KDE Discover) list the show by.
install(FILES ${metainfo} COMPONENT show DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# Each package has its own copy of the copyright notice and the changelog, as Debian asks.
function(package_docs component package)
  install(FILES ${package_data}/copyright ${package_build}/changelog.Debian.gz
    COMPONENT ${component} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
endfunction()
package_docs(show ${DEMO_PACKAGE_NAME})
# What apt-listchanges shows those who upgrade from 1.0.0: capture has a package of its own.
install(FILES ${package_build}/NEWS.Debian.gz COMPONENT show
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DEMO_PACKAGE_NAME})

# The icon's and the installed layout's tests (kept beside this file's rules rather than
# in tests/CMakeLists.txt's list, which runs before these rules exist).
if(DEMO_TESTS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()

# Installs TARGET's program as bin/NAME in COMPONENT: stripped when the install strips
# (deb.sh's does), and without the compilers' version strings (.comment), of no use in an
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
  if(TARGET capture)
    package_program(capture ${DEMO_CAPTURE_PACKAGE_NAME} capture)
    install(FILES ${package_build}/${DEMO_CAPTURE_PACKAGE_NAME}.1.gz COMPONENT capture
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    package_docs(capture ${DEMO_CAPTURE_PACKAGE_NAME})
    add_custom_target(package_capture_files ALL
      DEPENDS ${package_build}/${DEMO_CAPTURE_PACKAGE_NAME}.1.gz)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL package_finish)
