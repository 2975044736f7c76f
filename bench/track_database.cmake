# Needs the tests' loopback HTTPS server and its certificates, which stand in for the online track
# database: built only with the tests.
if(TARGET pellwick_test_loopback)
    pellwick_add_benchmark(track_database "${CMAKE_CURRENT_LIST_DIR}/track_database.cpp"
                           LINKS pellwick_app pellwick_import pellwick_store pellwick_test_loopback Qt5::Network)
    target_sources(track_database PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestSupport.cpp)
    target_include_directories(track_database PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_definitions(track_database PRIVATE PELLWICK_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    target_link_libraries(track_database PRIVATE GTest::gtest GTest::gmock)
endif()
