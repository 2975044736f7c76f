pellwick_add_benchmark(cloud_data "${CMAKE_CURRENT_LIST_DIR}/cloud_data.cpp" LINKS pellwick_cloud)
