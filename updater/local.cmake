# Log, local files, state and check cache, and the file operations layer.
if(WIN32)
  set(vyr_local_backend file_ops_win32.cpp local_files_win32.cpp local_clock_win32.cpp)
else()
  set(vyr_local_backend file_ops_posix.cpp local_files_posix.cpp local_clock_posix.cpp)
endif()
add_library(vyr_local STATIC
  ${CMAKE_CURRENT_LIST_DIR}/file_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patch_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf_portable.cpp)
foreach(source ${vyr_local_backend})
  target_sources(vyr_local PRIVATE ${CMAKE_CURRENT_LIST_DIR}/${source})
endforeach()
target_include_directories(vyr_local PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyr_local PUBLIC vyr_patch)
vyr_warnings(vyr_local)
