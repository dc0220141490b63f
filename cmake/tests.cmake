# Tests: tests/unit runs on every target (on Windows targets under Wine), tests/host only
# on Linux, tests/win only on Windows targets; tests/e2e are shell scripts run against the
# win64 twin under Wine; tests/tools are helper programs for them.
enable_testing()

if(WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # gtest's own sources do not build warning-free with mingw; the tests themselves do.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
  set(ZEL_GTEST gtest_main gtest)
  set(ZEL_TEST_KIND win)
  set(ZEL_RUNNER ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
  set(ZEL_TEST_ENV "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
else()
  find_package(GTest REQUIRED)
  set(ZEL_GTEST GTest::gtest_main GTest::gtest)
  set(ZEL_TEST_KIND host)
  set(ZEL_RUNNER)
  set(ZEL_TEST_ENV "ZEL_TEST=1")
endif()

set(ZEL_HOST_BUILD "${CMAKE_SOURCE_DIR}/build/host" CACHE PATH "host tree whose vekpack the Windows end-to-end tests use")

file(GLOB ZEL_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp ${CMAKE_SOURCE_DIR}/tests/${ZEL_TEST_KIND}/*_test.cpp)
file(GLOB ZEL_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
if(ZEL_TEST_SUPPORT)
  add_library(zeltestsupport STATIC ${ZEL_TEST_SUPPORT})
  target_link_libraries(zeltestsupport PUBLIC zelcore ${ZEL_GTEST})
  target_include_directories(zeltestsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  set(ZEL_SUPPORT_LIB zeltestsupport)
endif()

foreach(src ${ZEL_TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ZEL_SUPPORT_LIB} zelcore ${ZEL_GTEST})
  if(TARGET vekpacklib)
    target_link_libraries(${name} PRIVATE vekpacklib)
  endif()
  add_test(NAME ${ZEL_TEST_KIND}.${name} COMMAND ${ZEL_RUNNER} $<TARGET_FILE:${name}>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${ZEL_TEST_KIND}.${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${ZEL_TEST_ENV}")
endforeach()

if(WIN32)
  # Helper programs for the end-to-end tests (dialog driver and the like).
  file(GLOB ZEL_TEST_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/*.cpp)
  foreach(src ${ZEL_TEST_TOOLS})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE user32 gdi32 comctl32)
  endforeach()
  file(GLOB ZEL_E2E CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
  list(FILTER ZEL_E2E EXCLUDE REGEX "/lib\\.sh$")  # shared helpers, not a test
  foreach(script ${ZEL_E2E})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME e2e.${name} COMMAND bash ${script} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 900 RESOURCE_LOCK wine
      ENVIRONMENT "${ZEL_TEST_ENV};ZEL_BUILD=${CMAKE_BINARY_DIR};ZEL_SOURCE=${CMAKE_SOURCE_DIR};ZEL_HOST_BUILD=${ZEL_HOST_BUILD};ZEL_WINE_RUN=${ZEL_RUNNER}")
  endforeach()
else()
  # Host end-to-end scripts (packer round trips and the like).
  file(GLOB ZEL_HOST_E2E CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.sh)
  foreach(script ${ZEL_HOST_E2E})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME host.${name} COMMAND bash ${script} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(host.${name} PROPERTIES TIMEOUT 900
      ENVIRONMENT "ZEL_BUILD=${CMAKE_BINARY_DIR};ZEL_SOURCE=${CMAKE_SOURCE_DIR}")
  endforeach()
endif()
