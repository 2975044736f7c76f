pellwick_add_benchmark(cloud_client "${CMAKE_CURRENT_LIST_DIR}/cloud_client.cpp" LINKS pellwick_cloud)
