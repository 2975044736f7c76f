# Served by the tests' fake cloud (GTest, the loopback server): built only with the tests.
if(NOT PELLWICK_TESTS)
    return()
endif()
pellwick_add_benchmark(cloud_files "${CMAKE_CURRENT_LIST_DIR}/cloud_files.cpp"
                       LINKS pellwick_cloud pellwick_test_cloud Qt5::Network)
# The tests' fake cloud (on the loopback HTTPS server and its certificates) serves the files.
target_sources(cloud_files PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp)
target_include_directories(cloud_files PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(cloud_files PRIVATE PELLWICK_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
target_link_libraries(cloud_files PRIVATE GTest::gtest GTest::gmock)
