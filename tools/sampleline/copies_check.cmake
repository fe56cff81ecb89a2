# ctest: `velmora_sampleline --copies 4 DATA OUT` writes the shipped benchmark line byte for byte
# and nothing else. Called with TOOL, DATA (data/ of the source tree) and OUT (a fresh folder).
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${TOOL} --copies 4 ${DATA} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "velmora_sampleline --copies 4 failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/dia_data/VelmoraBenchmarkLine.kqb
                        ${DATA}/dia_data/VelmoraBenchmarkLine.kqb RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "four copies do not give the shipped benchmark line")
endif()
file(GLOB_RECURSE written RELATIVE ${OUT} ${OUT}/*)
if(NOT written STREQUAL "dia_data/VelmoraBenchmarkLine.kqb")
  message(FATAL_ERROR "--copies wrote more than the benchmark line: ${written}")
endif()
file(REMOVE_RECURSE ${OUT})
