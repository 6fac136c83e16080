# Runs kolo-resgen twice into fresh folders and fails when any generated file
# differs: the sample printer must come out the same on every build.
# -DRESGEN=<kolo-resgen> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
foreach(run a b)
  file(MAKE_DIRECTORY ${WORK}/${run})
  execute_process(COMMAND ${RESGEN} --out ${WORK}/${run} --tone-library ./libkolotone.so
                          --weave-library ./libkoloweave.so
                  RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kolo-resgen failed: ${status}")
  endif()
endforeach()
file(GLOB generated RELATIVE ${WORK}/a ${WORK}/a/*)
list(LENGTH generated count)
if(count EQUAL 0)
  message(FATAL_ERROR "kolo-resgen wrote nothing")
endif()
foreach(name ${generated})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${name} ${WORK}/b/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name} differs between two runs of kolo-resgen")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
