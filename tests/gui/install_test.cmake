# cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECT_VXCONVERT=ON|OFF -P install_test.cmake
#
# Installs the build into an empty prefix and checks what a desktop needs to offer the converter
# for .vx files: both programs (vxconvert with its manual page and bash completion), the desktop
# entry naming the program and the MIME type, the icon, and a MIME package that the MIME database
# accepts (the install runs update-mime-database, which writes a file for each type it understood).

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

file(STRINGS "${PREFIX}/share/applications/vx-file-converter.desktop" entry)
foreach(line "Exec=vx_converter_window %f" "MimeType=application/x-vx-recording;" "Icon=vx-file-converter")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks '${line}'")
  endif()
endforeach()

file(READ "${PREFIX}/share/mime/globs2" globs)
if(NOT globs MATCHES "application/x-vx-recording:\\*\\.vx")
  message(FATAL_ERROR "the MIME database has no *.vx glob:\n${globs}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
