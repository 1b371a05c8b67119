# One precompiled header for all the test programs of a preset: GoogleTest
# and nlohmann/json are most of what compiling a test costs, and every test
# program reuses the header that the first one made with the same flags.
# varnel itself, the tools and the tests' support libraries are compiled as
# before, so that clang-tidy sees their real command lines.
# -DVARNEL_PRECOMPILE=OFF compiles the tests without it.
option(VARNEL_PRECOMPILE "Compile the test programs with one precompiled header" ON)

function(varnel_precompile_tests directory)
  if(NOT VARNEL_PRECOMPILE)
    return()
  endif()
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  set(owner "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE" OR NOT target MATCHES "_tests?$")
      continue()
    endif()
    if(owner STREQUAL "")
      set(owner ${target})
      target_precompile_headers(${target} PRIVATE
        <gtest/gtest.h> <nlohmann/json.hpp> <filesystem> <map> <string> <vector>)
    else()
      target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
  endforeach()
endfunction()
