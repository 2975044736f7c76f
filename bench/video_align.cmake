# The video alignment: series preparation, closing the dialog while it aligns, chapter discovery.
# The tests' clip writer makes the clip.
pellwick_add_benchmark(video_align "${CMAKE_CURRENT_LIST_DIR}/video_align.cpp" LINKS pellwick_video)
target_sources(video_align PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/MediaClipWriter.cpp)
target_include_directories(video_align PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
