# Turns files into constant byte arrays at build time, with nothing but CMake itself.
# Each array is followed by a zero byte, so a text asset is also a C string; the size
# constant counts only the file's own bytes.

set(EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(embed_assets target_prefix)
  set(sources)
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args symbol input)
    set(output ${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
              -P ${EMBED_SCRIPT}
      DEPENDS ${input} ${EMBED_SCRIPT}
      COMMENT "Embedding ${symbol}"
      VERBATIM)
    list(APPEND sources ${output})
  endwhile()
  set(${target_prefix}_SOURCES ${sources} PARENT_SCOPE)
endfunction()
