# The update engine: the worker thread, its Snapshot and the stages of a run.
add_library(vyr_updater STATIC
  ${CMAKE_CURRENT_LIST_DIR}/updater.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/in_the_way.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hash_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flush_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hash_pipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_trust.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_self_update.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_file_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fetch_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chunk_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chunk_match.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chunk_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chunk_reading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_fetch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_chunks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fetch_chunks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_install.cpp)
target_include_directories(vyr_updater PUBLIC ${PROJECT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(vyr_updater PUBLIC vyr_local vyr_failure vyr_patch vyr_net vyr_build_config Threads::Threads)
vyr_warnings(vyr_updater)
