# libFuzzer targets (clang only), built by scripts/fuzz.sh in build/fuzz.
file(GLOB ZEL_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(src ${ZEL_FUZZ_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE zelcore)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endforeach()
