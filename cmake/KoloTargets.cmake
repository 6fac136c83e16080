# Helpers shared by the folder CMakeLists files.

# A static library of position-independent code that becomes part of one or
# more of the shared deliverables. Every source folder is reachable from the
# repository root ("common/logger.h") and the public headers from include/.
function(kolo_static_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
endfunction()

# One of the three shared deliverables: the exports come from the given
# static implementation library, linked whole so every export is kept. The
# file is versioned by the project (libNAME.so.2.0.1, SONAME libNAME.so.2).
# Every symbol must resolve at link time, except in the fuzz build: there
# clang's sanitizer and coverage runtime lives in the fuzz program, and the
# libraries take it from there when they are loaded.
function(kolo_shared_library name impl)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${impl}>")
  if(KOLO_BUILD_FUZZ)
    target_link_options(${name} PRIVATE -Wl,-z,undefs)
  else()
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

# A GoogleTest executable registered with CTest.
function(kolo_test name)
  cmake_parse_arguments(KT "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  target_link_libraries(${name} PRIVATE ${KT_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${KT_PROPERTIES})
endfunction()

# A second CTest run of the test program `target`, only its cases that match
# the GoogleTest filter, with the vector code switched off: the scalar paths
# must give the same results.
function(kolo_scalar_test name target filter)
  add_test(NAME ${name} COMMAND ${target} --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT KOLO_NOSIMD=1)
endfunction()

# Sources that the fuzz build compiles unoptimised: with the sanitizers' and
# the fuzzer's instrumentation clang's optimiser takes several minutes on
# each of these kernel files, and the fuzz build is after the parsers, not
# the kernels' speed. Called from the folder that lists the sources.
function(kolo_fuzz_build_unoptimised)
  if(KOLO_BUILD_FUZZ)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -O0)
  endif()
endfunction()
