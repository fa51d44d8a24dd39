# The engine's failure record (vyr_failure): what the engine reports, and what the
# screens and vyr-update turn into words without needing the engine itself.
add_library(vyr_failure STATIC ${CMAKE_CURRENT_LIST_DIR}/failure.cpp)
if(WIN32)
  target_sources(vyr_failure PRIVATE ${CMAKE_CURRENT_LIST_DIR}/failure_win32.cpp)
else()
  target_sources(vyr_failure PRIVATE ${CMAKE_CURRENT_LIST_DIR}/failure_posix.cpp)
endif()
target_include_directories(vyr_failure PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyr_failure PUBLIC vyr_platform)
vyr_warnings(vyr_failure)
