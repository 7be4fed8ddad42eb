# A copy folder of many long names alike written onto a simulated device's
# FAT32 volume and read back.
find_package(GTest REQUIRED)
tessor_bench(copy_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/CopyBench.cpp DEPS taval GTest::gtest)
target_include_directories(copy_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/platform/taval)
