# Served by the tests' fake cloud (GTest, the loopback server): built only with the tests.
if(NOT PELLWICK_TESTS)
    return()
endif()
pellwick_add_benchmark(cloud_downloads "${CMAKE_CURRENT_LIST_DIR}/cloud_downloads.cpp"
                       LINKS pellwick_cloud pellwick_import pellwick_test_cloud Qt5::Network
                       SMOKE "--benchmark_filter=PullRuns/10/0/1")
# The tests' fake cloud (on the loopback HTTPS server and its certificates) serves the files.
target_sources(cloud_downloads PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp)
target_include_directories(cloud_downloads PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(cloud_downloads PRIVATE PELLWICK_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
target_link_libraries(cloud_downloads PRIVATE GTest::gtest GTest::gmock)
