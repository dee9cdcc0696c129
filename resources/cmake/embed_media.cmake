# Turns one made media file into a C++ source defining its byte constant.
# Run as: cmake -DNAME=<constant> -DINPUT=<file> -DOUTPUT=<source.cpp> -P embed_media.cmake
# Pure CMake, so the build needs no extra tool. The bytes become a brace list of character literals
# (any compiler takes a long one; long string literals are limited on some).
foreach(var NAME INPUT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_media.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "embed_media.cmake: ${INPUT} is empty")
endif()
math(EXPR byte_count "${hex_length} / 2")

# 16 bytes a line, each byte as '\xNN'.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REPEAT "'\\\\x..'," 16 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n  " bytes "${bytes}")

get_filename_component(file_name "${INPUT}" NAME)
set(content "// Generated from resources/made/${file_name} by embed_media.cmake; do not edit.
#include \"resources/media.h\"

namespace resources {
namespace {
constexpr char bytes[${byte_count}] = {
  ${bytes}
};
}  // namespace

constinit const std::string_view ${NAME}{bytes, sizeof bytes};

}  // namespace resources
")
# Rewrite only on change, so that an unchanged file does not recompile.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
