# The launcher's local files: its log, state and check cache, and the paths of the
# installation (vyr_local). The file operations under them are the platform layer's.
add_library(vyr_local STATIC
  ${CMAKE_CURRENT_LIST_DIR}/local_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patch_log.cpp)
target_include_directories(vyr_local PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyr_local PUBLIC vyr_platform vyr_patch)
vyr_warnings(vyr_local)
