# Writes the header that names this build's version: the project version,
# and `git describe` when the sources are a git checkout. Run at every build
# so that a new commit shows without a reconfigure; the header is rewritten
# only when its text changes, so nothing rebuilds needlessly.
#
# Takes SOURCE_DIR, OUTPUT and PROJECT_VERSION; GIT_EXECUTABLE may be empty.
set(describe "")
if(GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty --tags
    OUTPUT_VARIABLE describe
    ERROR_QUIET
    OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(describe)
  set(version_text "${PROJECT_VERSION} (git ${describe})")
else()
  set(version_text "${PROJECT_VERSION}")
endif()
set(header "// Generated at build time: the version of this build.\n#pragma once\n\n#define VARNEL_VERSION \"${version_text}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old_header)
else()
  set(old_header "")
endif()
if(NOT old_header STREQUAL header)
  file(WRITE "${OUTPUT}" "${header}")
endif()
