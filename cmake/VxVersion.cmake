# The one version number is the project's (project(... VERSION)); this writes it, with the build
# number and commit of the checkout, into project_version.h, from which every part reads it. Outside a git checkout
# the build number and commit are left out and the application calls itself a local build.
set(VX_BUILD_NUMBER -1)
set(VX_BUILD_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=8 HEAD
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE commit_failed ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE count
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE count_failed ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_dir_failed ERROR_QUIET)
  if(NOT commit_failed AND NOT count_failed AND count MATCHES "^[0-9]+$")
    set(VX_BUILD_NUMBER ${count})
    set(VX_BUILD_COMMIT ${commit})
  endif()
  # A commit or a checkout moves HEAD's log, and the next build configures again to pick it up.
  if(NOT git_dir_failed AND EXISTS ${git_dir}/logs/HEAD)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
  endif()
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/project_version.h.in ${PROJECT_BINARY_DIR}/generated/project_version.h @ONLY)
# Linked by what shows the version: the reader (which also stores it in the outputs) and the
# application's version.
add_library(vx_project_version INTERFACE)
target_include_directories(vx_project_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
