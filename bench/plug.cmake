# Devices plugged into a station's ports at once, timed to their
# identification, on the engine tests' station; a user run's plug on devices
# a factory run built, timed and its flash reads counted.
find_package(GTest REQUIRED)
tessor_bench(plug_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlugBench.cpp ${CMAKE_CURRENT_LIST_DIR}/UserPlugBench.cpp
  DEPS usb_production taval GTest::gtest)
target_include_directories(plug_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(plug_bench PRIVATE TESSOR_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
