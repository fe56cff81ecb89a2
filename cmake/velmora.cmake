# velmora_glob(<var> <dir>...): every .cpp below the folders, re-globbed at build time so that
# adding a file needs no CMake edit.
# A folder prefixed with "-" is left out (e.g. -app/window).
function(velmora_glob var)
  set(files)
  set(skip)
  foreach(dir ${ARGN})
    if(dir MATCHES "^-(.*)")
      list(APPEND skip ${CMAKE_CURRENT_SOURCE_DIR}/${CMAKE_MATCH_1}/)
      continue()
    endif()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  foreach(s ${skip})
    list(FILTER files EXCLUDE REGEX "^${s}")
  endforeach()
  list(SORT files)
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# What every test program's own code is built with: GoogleTest, the tests' include folder, the
# source tree's paths (velmora_source_paths) and no optimisation: the code under test keeps the
# build's, while the tests' long bodies of assertions compile several times faster without it
# (six times in the sanitizer build).
function(velmora_test_flags)
  add_library(velmora_test_flags INTERFACE)
  target_link_libraries(velmora_test_flags INTERFACE GTest::gmock GTest::gtest_main velmora_flags
                        velmora_source_paths)
  target_include_directories(velmora_test_flags INTERFACE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(velmora_test_flags INTERFACE -O0)
endfunction()

# velmora_optimised_tests(<files>...): test files whose own code does heavy computing (a
# simulation to compare with) keep the build's optimisation; unoptimised, with the sanitizers,
# one such test runs five times as long as all the others take at once.
function(velmora_optimised_tests)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  string(REGEX MATCH "-O[0-3gsz]" level "${CMAKE_CXX_FLAGS_${config}}")
  if(level)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS ${level})
  endif()
endfunction()

# velmora_test(<name> <dir> [UI] LIBS ...): one GoogleTest program from every *_test.cpp in
# <dir>; with UI it ends the windowing system after its last test.
function(velmora_test name dir)
  cmake_parse_arguments(T "UI" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(T_UI)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/tests/ui_environment.cpp)
  endif()
  add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/test_env.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} velmora_test_flags)
  if("velmora_core" IN_LIST T_LIBS OR "velmora_app" IN_LIST T_LIBS)
    target_compile_definitions(${name} PRIVATE VELMORA_TEST_CORE)
  endif()
  # A test that waits on a box nobody answers fails after ten minutes instead of holding CI.
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600
    DISCOVERY_TIMEOUT 60)
endfunction()

# velmora_library(<name> <dirs...>): a static library of the folders' sources, or an interface
# library while the folders are still empty.
function(velmora_library name)
  velmora_glob(srcs ${ARGN})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    set(kind PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(kind INTERFACE)
  endif()
  set_property(TARGET ${name} PROPERTY VELMORA_KIND ${kind})
endfunction()

function(velmora_link name)
  get_property(kind TARGET ${name} PROPERTY VELMORA_KIND)
  target_link_libraries(${name} ${kind} ${ARGN})
endfunction()
