# Served by the tests' fake cloud (GTest, the loopback server): built only with the tests.
if(NOT PELLWICK_TESTS)
    return()
endif()
pellwick_add_benchmark(session_download "${CMAKE_CURRENT_LIST_DIR}/session_download.cpp"
                       LINKS pellwick_app pellwick_test_cloud Qt5::Network Qt5::Widgets)
# The tests' fake cloud (on the loopback HTTPS server and its certificates) serves the files.
target_sources(session_download PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp)
target_include_directories(session_download PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(session_download PRIVATE PELLWICK_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
target_link_libraries(session_download PRIVATE GTest::gtest GTest::gmock)
