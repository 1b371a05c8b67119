# One precompiled header for all the test programs of a preset and the
# library of varnel-report's test bodies: GoogleTest and nlohmann/json are
# most of what compiling a test costs, and every test program reuses the
# header that the first one made with the same flags. varnel itself, the
# tools and the tests' support libraries are compiled as before, so that
# clang-tidy sees their real command lines.
# -DVARNEL_PRECOMPILE=OFF compiles the tests without it.
option(VARNEL_PRECOMPILE "Compile the test programs with one precompiled header" ON)

# A tree that takes its test programs from another (VARNEL_TEST_PROGRAMS_TREE)
# compiles two small test files, for which the header would cost more
# than it saves.
function(varnel_precompile_tests directory)
  if(NOT VARNEL_PRECOMPILE OR VARNEL_TEST_PROGRAMS_TREE)
    return()
  endif()
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  # The test programs first: the header is made with the first one's
  # flags, which define no more than any other's.
  set(programs "")
  set(libraries "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND target MATCHES "_tests?$")
      list(APPEND programs ${target})
    elseif(type STREQUAL "STATIC_LIBRARY" AND target MATCHES "_test_bodies$")
      list(APPEND libraries ${target})
    endif()
  endforeach()
  set(owner "")
  foreach(target IN LISTS programs libraries)
    if(owner STREQUAL "")
      set(owner ${target})
      target_precompile_headers(${target} PRIVATE
        <gtest/gtest.h> <nlohmann/json.hpp> <filesystem> <map> <string> <vector>)
    else()
      target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
  endforeach()
endfunction()
