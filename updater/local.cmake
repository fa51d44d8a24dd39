# The engine's local files: its state and check cache, and where manifest paths and
# partial downloads live (vyr_local). The file operations under them, the install folder's
# layout and the log are the platform layer's.
add_library(vyr_local STATIC
  ${CMAKE_CURRENT_LIST_DIR}/local_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trust_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bad_launcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launcher_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/install_record.cpp)
target_include_directories(vyr_local PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyr_local PUBLIC vyr_platform vyr_patch)
vyr_warnings(vyr_local)
