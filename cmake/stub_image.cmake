# cmake -DDIR=DIR -DOUT=FILE -P stub_image.cmake
# Turns acme's plain output of the fast-load stub (its two stages in one address range),
# assembled once for each transport (fast_stub_a.*, fast_stub_d.*), and its label dumps into
# a header: the image the drive serves, the second stage of each transport, the addresses.
cmake_minimum_required(VERSION 3.25)
foreach(variant a d)
  file(READ ${DIR}/fast_stub_${variant}.labels dump)
  foreach(name stage2 stage2_end stub_start stub_end autostart sysentry)
    if(NOT dump MATCHES "[ \t\n]${name}[ \t]*=[ \t]*\\$([0-9a-fA-F]+)")
      message(FATAL_ERROR "fast_stub_${variant}.labels has no label ${name}")
    endif()
    math(EXPR ${name} "0x${CMAKE_MATCH_1}")
    if(DEFINED first_${name} AND NOT first_${name} EQUAL ${name})
      message(FATAL_ERROR "the stub's variants differ in ${name}")
    endif()
    set(first_${name} ${${name}})
  endforeach()
  file(READ ${DIR}/fast_stub_${variant}.bin hex_${variant} HEX)
endforeach()
function(bytes_of variant from to out)
  math(EXPR offset "(${from} - ${stage2}) * 2")
  math(EXPR length "(${to} - ${from}) * 2")
  string(SUBSTRING "${hex_${variant}}" ${offset} ${length} part)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," part "${part}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " part "${part}")
  set(${out} "${part}" PARENT_SCOPE)
endfunction()
bytes_of(a ${stub_start} ${stub_end} image)
bytes_of(d ${stub_start} ${stub_end} image_d)
if(NOT image STREQUAL image_d)
  message(FATAL_ERROR "the stub's variants differ in the first stage")
endif()
bytes_of(a ${stage2} ${stage2_end} second_a)
bytes_of(d ${stage2} ${stage2_end} second_d)
foreach(name stage2 stub_start stub_end autostart sysentry)
  math(EXPR ${name}_hex "${${name}}" OUTPUT_FORMAT HEXADECIMAL)
endforeach()
file(WRITE ${OUT}.new "// Made by the build from src/protocol/fast_stub.asm with acme.
#pragma once

#include <cstdint>

namespace fast_stub {
// The image, from its load address (its first two bytes on the bus) to kEnd.
inline constexpr uint16_t kLoadAddress = ${stub_start_hex};
inline constexpr uint16_t kEnd = ${stub_end_hex};
inline constexpr uint16_t kAutostart = ${autostart_hex};
inline constexpr uint16_t kSysEntry = ${sysentry_hex};
inline constexpr uint16_t kStage2 = ${stage2_hex};
inline constexpr uint8_t kImage[] = {
    ${image}};
// The second stage for each transport, one length.
inline constexpr uint8_t kSecondStageA[] = {
    ${second_a}};
inline constexpr uint8_t kSecondStageD[] = {
    ${second_d}};
}  // namespace fast_stub
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
