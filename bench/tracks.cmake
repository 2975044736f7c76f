pellwick_add_benchmark(tracks "${CMAKE_CURRENT_LIST_DIR}/tracks.cpp" LINKS pellwick_tracks pellwick_store pellwick_import)
