# The real kolotone on the sample printer, set up as kolocore sets it up, for
# the end-to-end tests and the benchmarks (which include this file in builds
# without tests).
include_guard(GLOBAL)
add_library(kolo_test_support_s4_kolotone STATIC ${CMAKE_CURRENT_LIST_DIR}/s4_kolotone.cpp)
target_include_directories(kolo_test_support_s4_kolotone PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(kolo_test_support_s4_kolotone PUBLIC kolocore_impl)
target_compile_definitions(kolo_test_support_s4_kolotone PRIVATE KOLO_S4_PMI="${KOLO_S4_PMI}"
  KOLO_S4_JAR="${KOLO_S4_JAR}" KOLO_S4_CALIB="${KOLO_S4_CALIB}" KOLO_S4_MEDIA="${KOLO_S4_MEDIA}"
  KOLO_TONE_LIBRARY="$<TARGET_FILE:kolotone>")
add_dependencies(kolo_test_support_s4_kolotone kolotone kolo_res_s4)
