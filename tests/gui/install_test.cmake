# cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECT_VXCONVERT=ON|OFF -DPROJECT_VERSION=... -P install_test.cmake
#
# Installs the build into an empty prefix and checks what a desktop needs to offer the converter
# for .vx files: both programs (vxconvert with its manual page, which names the project's version,
# and its bash completion), the desktop entry naming the program, the MIME type and the window's
# class, the icons, AppStream metainfo that appstreamcli accepts (where it is installed), and a MIME
# package that the MIME database accepts (the install runs update-mime-database, which writes a
# file for each type it understood).

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected
  bin/vx_converter_window
  share/applications/vx-file-converter.desktop
  share/icons/hicolor/256x256/apps/vx-file-converter.png
  share/icons/hicolor/48x48/apps/vx-file-converter.png
  share/icons/hicolor/scalable/apps/vx-file-converter.svg
  share/metainfo/example.varden_instruments.vx_file_converter.metainfo.xml
  share/mime/packages/vx-file-converter.xml
  share/mime/application/x-vx-recording.xml)
if(EXPECT_VXCONVERT)
  list(APPEND expected bin/vxconvert share/man/man1/vxconvert.1 share/bash-completion/completions/vxconvert)
endif()
foreach(path IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# The manual page is made from its template with the project's version.
if(EXPECT_VXCONVERT)
  file(STRINGS "${PREFIX}/share/man/man1/vxconvert.1" title LIMIT_COUNT 1)
  if(NOT title MATCHES "\"VX File Converter ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "the installed manual page does not name version ${PROJECT_VERSION}: ${title}")
  endif()
endif()

file(STRINGS "${PREFIX}/share/applications/vx-file-converter.desktop" entry)
# %F: Open With on several files starts one converter with all of them.
foreach(line "Exec=vx_converter_window %F" "MimeType=application/x-vx-recording;" "Icon=vx-file-converter"
             "StartupWMClass=vx_converter_window")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks '${line}'")
  endif()
endforeach()

find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net
                          "${PREFIX}/share/metainfo/example.varden_instruments.vx_file_converter.metainfo.xml"
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli rejects the metainfo:\n${said}")
  endif()
endif()

file(READ "${PREFIX}/share/mime/globs2" globs)
if(NOT globs MATCHES "application/x-vx-recording:\\*\\.vx")
  message(FATAL_ERROR "the MIME database has no *.vx glob:\n${globs}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
