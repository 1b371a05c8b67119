# The libraries of the tools beside varnel, for a Windows build: Debian
# packages CLI11, fmt and nlohmann-json for Linux only, but CLI11 and
# nlohmann-json are headers alone and fmt can be (FMT_HEADER_ONLY). This
# gives their targets (CLI11::CLI11, fmt::fmt, nlohmann_json::nlohmann_json)
# over a folder of links to their headers that holds nothing else of
# /usr/include, whose C library headers are not MinGW-w64's.
set(varnel_host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${varnel_host_headers})
foreach(header_dir CLI fmt nlohmann)
  if(NOT IS_DIRECTORY /usr/include/${header_dir})
    message(FATAL_ERROR
      "The Windows build of the tools needs /usr/include/${header_dir} (libcli11-dev, libfmt-dev, nlohmann-json3-dev)")
  endif()
  file(CREATE_LINK /usr/include/${header_dir} ${varnel_host_headers}/${header_dir} SYMBOLIC)
endforeach()
add_library(varnel_tool_headers INTERFACE)
target_include_directories(varnel_tool_headers SYSTEM INTERFACE ${varnel_host_headers})
target_compile_definitions(varnel_tool_headers INTERFACE FMT_HEADER_ONLY=1)
add_library(fmt::fmt ALIAS varnel_tool_headers)
add_library(CLI11::CLI11 ALIAS varnel_tool_headers)
add_library(nlohmann_json::nlohmann_json ALIAS varnel_tool_headers)
