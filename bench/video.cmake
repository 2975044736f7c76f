# Video playback against FFmpeg alone; the tests' clip writer makes the 1080p clip.
pellwick_add_benchmark(video "${CMAKE_CURRENT_LIST_DIR}/video.cpp" LINKS pellwick_video)
target_sources(video PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/MediaClipWriter.cpp)
target_include_directories(video PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
