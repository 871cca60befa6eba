# Links every file under res/ and lang/ into the programs. The generated
# assembly pulls the bytes in with .incbin, the generated C++ file registers
# each one under its path ("res/toolbar.png") with the embedded-file registry.
file(GLOB_RECURSE QV_EMBED_FILES CONFIGURE_DEPENDS
     RELATIVE ${CMAKE_SOURCE_DIR}
     ${CMAKE_SOURCE_DIR}/res/* ${CMAKE_SOURCE_DIR}/lang/*)
# Art sources and their generators stay in the repository, not in the binary.
list(FILTER QV_EMBED_FILES EXCLUDE REGEX "^res/src/")
list(FILTER QV_EMBED_FILES EXCLUDE REGEX "^lang/src/")
list(FILTER QV_EMBED_FILES EXCLUDE REGEX "(^|/)\\.")
list(FILTER QV_EMBED_FILES EXCLUDE REGEX "\\.(md|svg|py|sh)$")
list(SORT QV_EMBED_FILES)

set(QV_EMBED_OUT ${CMAKE_BINARY_DIR}/generated)
set(QV_EMBED_LIST ${QV_EMBED_OUT}/embed_list.txt)
string(REPLACE ";" "\n" _qv_embed_lines "${QV_EMBED_FILES}")
file(CONFIGURE OUTPUT ${QV_EMBED_LIST} CONTENT "${_qv_embed_lines}\n")

set(_qv_embed_deps)
foreach(f IN LISTS QV_EMBED_FILES)
  list(APPEND _qv_embed_deps ${CMAKE_SOURCE_DIR}/${f})
endforeach()

add_custom_command(
  OUTPUT ${QV_EMBED_OUT}/embedded_data.S ${QV_EMBED_OUT}/embedded_table.cpp
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR} -DLIST=${QV_EMBED_LIST} -DOUT=${QV_EMBED_OUT}
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedGen.cmake
  DEPENDS ${_qv_embed_deps} ${QV_EMBED_LIST} ${CMAKE_SOURCE_DIR}/cmake/EmbedGen.cmake
  COMMENT "Embedding resources"
  VERBATIM)

enable_language(ASM)
add_library(qv_resources STATIC ${QV_EMBED_OUT}/embedded_data.S ${QV_EMBED_OUT}/embedded_table.cpp)
target_link_libraries(qv_resources PUBLIC qv_platform)
