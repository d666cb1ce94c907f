# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzz targets: kvt_add_fuzzer(name SOURCES ... LIBS ...) in a tests/ folder makes the target
# `name` from sources that define LLVMFuzzerTestOneInput, with its seed corpus in corpus/<name>/
# and the inputs of faults it found, kept as regressions, in regressions/<name>/ beside them.
#
# With KVT_FUZZ (the default under Clang) every target is a libFuzzer binary, and all code is
# instrumented for coverage so that the fuzzer is guided through the libraries as well as the
# harness. Its test fuzzes for KVT_FUZZ_TEST_SECONDS, starting from the seeds and the
# regressions, on a scratch corpus in the build tree. Without it (GCC) a target links a replay
# main that runs every seed and regression once, so that the plain test suite still covers them.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(kvt_fuzz_default ON)
else()
  set(kvt_fuzz_default OFF)
endif()
option(KVT_FUZZ "Build the fuzz targets as libFuzzer binaries (needs Clang)" ${kvt_fuzz_default})
set(KVT_FUZZ_TEST_SECONDS 4 CACHE STRING "How long each fuzz target fuzzes in the test suite")

if(KVT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KVT_FUZZ needs Clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(KVT_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR}/fuzz)

function(kvt_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  set(inputs ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} ${CMAKE_CURRENT_SOURCE_DIR}/regressions/${name})

  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${KVT_FUZZ_DIR})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  if(KVT_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}>
                     -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/${name}.scratch
                     -DSECONDS=${KVT_FUZZ_TEST_SECONDS} "-DINPUTS=${inputs}"
                     -P ${KVT_FUZZ_DIR}/RunFuzzer.cmake)
  else()
    target_sources(${name} PRIVATE ${KVT_FUZZ_DIR}/replay_main.cpp)
    add_test(NAME ${name} COMMAND ${name} ${inputs})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS fuzz ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
