# SPDX-License-Identifier: GPL-3.0-or-later
# The test of a libFuzzer target: fuzzes for SECONDS, starting from every input of the
# directories in INPUTS (seeds and regressions; a missing one is skipped). New inputs and any
# crashing input go to SCRATCH, emptied first, so that the source tree is never written to.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/corpus ${SCRATCH}/artifacts)
set(dirs)
foreach(dir IN LISTS INPUTS)
  if(IS_DIRECTORY ${dir})
    list(APPEND dirs ${dir})
  endif()
endforeach()
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=20 -print_final_stats=1
          -artifact_prefix=${SCRATCH}/artifacts/ ${SCRATCH}/corpus ${dirs}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); the failing input is in ${SCRATCH}/artifacts")
endif()
