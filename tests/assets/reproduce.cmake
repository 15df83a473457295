# cmake -DGENERATOR=exe -DOUTPUT=file -DEXPECTED=file [-DEMULATOR=exe] -P reproduce.cmake
# Runs an asset generator into a scratch file and fails unless it matches the committed
# asset byte for byte. The scratch file is removed first, so a stale one cannot pass.
# A cross-built generator runs through EMULATOR (CMAKE_CROSSCOMPILING_EMULATOR).
file(REMOVE "${OUTPUT}")
execute_process(COMMAND ${EMULATOR} "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${status}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}; run the regenerate_ targets "
                      "after editing a source, and commit both")
endif()
