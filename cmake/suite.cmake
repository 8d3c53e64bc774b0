# Helpers shared by the programs' and tests' CMake files.

# suite_add_app(<name> [LIBS lib...] [DEFINES def...])
# Builds apps/<name>/src/*.cpp into apps/<name>/bin/<name> beside its data
# folder apps/<name>/bin/data/, which every program has, with sample files
# (tools/gen-data) or without: its outputs go there. The program is linked in
# the build folder and copied to bin/ at every build, so that bin/ holds the
# program of the last build run (normal or sanitized), never a stale one.
function(suite_add_app name)
  cmake_parse_arguments(APP "" "" "LIBS;DEFINES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE oftoolkit ofrecorder ${APP_LIBS})
  target_compile_definitions(${name} PRIVATE ${APP_DEFINES})
  # The data folder is made when the build is set up and again with every
  # build, so that a removed folder comes back.
  set(data_dir ${CMAKE_CURRENT_SOURCE_DIR}/bin/data)
  file(MAKE_DIRECTORY ${data_dir})
  add_custom_target(${name}_in_bin ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${data_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}>
      ${CMAKE_CURRENT_SOURCE_DIR}/bin/${name}
    DEPENDS ${name} VERBATIM)
  # An object library of the program's testApp (without main) for the
  # program tests that drive it through the test runner.
  set(app_srcs ${srcs})
  list(FILTER app_srcs EXCLUDE REGEX ".*/main\\.cpp$")
  add_library(${name}_app STATIC ${app_srcs})
  target_include_directories(${name}_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_app PUBLIC oftoolkit ofrecorder ${APP_LIBS})
  target_compile_definitions(${name}_app PUBLIC ${APP_DEFINES})
endfunction()
