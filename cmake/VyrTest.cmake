# vyr_add_test(NAME name SOURCES files... [LIBS libs...] [WRAPPER cmd...] [ENV VAR=VALUE...] [TIMEOUT s])
#
# One GoogleTest program, registered with ctest as one test. In the Windows build
# ctest runs it under Wine through the toolchain's emulator (tests/support/wine-run).
# WRAPPER runs a host command around it (for example one that starts the test servers);
# the program is then the wrapper's last arguments.
function(vyr_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;WRAPPER;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE vyr_test_main ${T_LIBS})
  vyr_warnings(${T_NAME})
  if(T_WRAPPER)
    set(cmd ${T_WRAPPER})
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      list(APPEND cmd ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    add_test(NAME ${T_NAME} COMMAND ${cmd} $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(env
      VYR_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}
      VYR_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}
      VYR_TEST_PRIVATE_KEY=${VYR_TEST_PRIVATE_KEY}
      VYR_TEST_ROOT_PRIVATE_KEY=${VYR_TEST_ROOT_PRIVATE_KEY}
      VYR_WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix
      ${T_ENV})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
