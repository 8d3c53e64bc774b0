# Helpers shared by the programs' and tests' CMake files.

# suite_add_app(<name> [LIBS lib...] [DEFINES def...])
# Builds the program's testApp (apps/<name>/src/ without main.cpp) once, as
# the library <name>_app that the executable, the program tests and the
# benchmarks link; the executable is main.cpp over it, at
# apps/<name>/bin/<name> beside its data folder apps/<name>/bin/data/, which
# every program has, with sample files (tools/gen-data) or without: its
# outputs go there. The program is linked in the build folder and copied to
# bin/ at every build, so that bin/ holds the program of the last build run
# (normal or sanitized), never a stale one.
function(suite_add_app name)
  cmake_parse_arguments(APP "" "" "LIBS;DEFINES" ${ARGN})
  file(GLOB app_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  list(FILTER app_srcs EXCLUDE REGEX ".*/main\\.cpp$")
  add_library(${name}_app STATIC ${app_srcs})
  target_include_directories(${name}_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_app PUBLIC oftoolkit ofrecorder ${APP_LIBS})
  target_compile_definitions(${name}_app PUBLIC ${APP_DEFINES})

  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_app)
  # The data folder is made when the build is set up and again with every
  # build, so that a removed folder comes back.
  set(data_dir ${CMAKE_CURRENT_SOURCE_DIR}/bin/data)
  file(MAKE_DIRECTORY ${data_dir})
  add_custom_target(${name}_in_bin ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${data_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}>
      ${CMAKE_CURRENT_SOURCE_DIR}/bin/${name}
    DEPENDS ${name} VERBATIM)
endfunction()

# suite_add_subfolders(<folder>): adds every folder below <folder> that has a
# CMakeLists.txt, in name order.
function(suite_add_subfolders parent)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${parent}/*)
  list(SORT dirs)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
