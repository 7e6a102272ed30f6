# orvanta_embed_resources(<target> <manifest> <function>)
#
# Builds the files that a manifest lists into <target>. Each manifest line is
# "<kind> <name> <file>" (kind: bitmap, cursor or dialog; the file relative to
# the manifest; '#' starts a comment). The generated source defines
# `void <function>()`, which registers every resource with the platform; the
# program calls it once at start-up.
function(orvanta_embed_resources target manifest function)
  get_filename_component(base "${manifest}" DIRECTORY)
  file(STRINGS "${manifest}" lines)
  set(arrays "")
  set(calls "")
  set(depends "${manifest}")
  set(index 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX MATCH "^([a-z]+)[ \t]+([^ \t]+)[ \t]+(.+)$" ok "${line}")
    if(NOT ok)
      message(FATAL_ERROR "${manifest}: cannot read line '${line}'")
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    set(file "${base}/${CMAKE_MATCH_3}")
    if(kind STREQUAL "bitmap")
      set(kindName Bitmap)
    elseif(kind STREQUAL "cursor")
      set(kindName Cursor)
    elseif(kind STREQUAL "dialog")
      set(kindName Dialog)
    else()
      message(FATAL_ERROR "${manifest}: unknown resource kind '${kind}'")
    endif()
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${manifest}: missing file ${file}")
    endif()
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
    string(APPEND arrays "const unsigned char r${index}[] = {${hex}};\n")
    string(APPEND calls "  platform::user::RegisterResource(platform::user::ResourceKind::${kindName}, \"${name}\", {r${index}, sizeof r${index}});\n")
    list(APPEND depends "${file}")
    math(EXPR index "${index} + 1")
  endforeach()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp")
  file(CONFIGURE OUTPUT "${out}" CONTENT
"// Generated from ${manifest}; do not edit.
#include \"platform/user/resources.h\"

namespace {
@arrays@}  // namespace

void ${function}() {
@calls@}
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${depends})
  target_sources(${target} PRIVATE "${out}")
endfunction()
