# The test-support libraries the benchmarks use too: the kernels' line
# buffers and dense tables, the colour-table builders, the weave fixture's
# stand-ins for kolocore's side and the ICC profile writer. tests/support/
# includes this file, and bench/ does in builds without tests.
include_guard(GLOBAL)

add_library(kolo_test_support_kernels STATIC ${CMAKE_CURRENT_LIST_DIR}/kernel_fixture.cpp)
target_link_libraries(kolo_test_support_kernels PUBLIC kolotone_kernel_base)

add_library(kolo_test_support_ctab STATIC ${CMAKE_CURRENT_LIST_DIR}/ctab_builder.cpp)
target_include_directories(kolo_test_support_ctab PUBLIC ${PROJECT_SOURCE_DIR})

add_library(kolo_test_support_weave STATIC ${PROJECT_SOURCE_DIR}/tests/weave/weave_fixture.cpp)
target_link_libraries(kolo_test_support_weave PUBLIC kolo_writers)

add_library(kolo_test_support_icc STATIC ${CMAKE_CURRENT_LIST_DIR}/icc_writer.cpp)
target_include_directories(kolo_test_support_icc PUBLIC ${PROJECT_SOURCE_DIR})
