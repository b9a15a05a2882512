# mw_library(<name> [TARGET <target>] [DEPS ...] [PRIVATE_DEPS ...]
#            [TEST_DEPS ...] [BENCH_DEPS ...] [EXCLUDE <regex>...]
#            [EXTRA_SOURCES <file>...] [WHOLE_ARCHIVE])
#
# Declares the library in the current folder. Its sources are the .cpp files
# of the folder and of its subfolders, except tests/, bench/, fuzz/, tools/ and
# testdata/, plus EXTRA_SOURCES: files kept elsewhere but built into this
# library, such as a feature library's integrations/ file (paths relative to
# the current folder or absolute). Beside them:
#   tests/*.cpp  -> one GoogleTest binary <target>_tests, tests discovered at
#                   test time (the build never runs a test binary)
#   bench/*.cpp  -> one Google Benchmark binary <target>_bench
#   fuzz/<t>.cpp -> one fuzz target per file; with g++ it replays its seed
#                   corpus fuzz/corpus/<t>/ as a CTest test, with MW_FUZZ it
#                   links libFuzzer for real fuzzing runs
# WHOLE_ARCHIVE: every user links all of the library's objects, so objects
# that only register themselves (static initialisers nothing names) stay in.
# Include paths start at the repository root. Tests run in the library's own
# folder, so they find fixtures as "testdata/..."; no absolute path is compiled
# in, which keeps ccache hits across clones.
#
# Every library has a row in the library table (cmake/layers.cmake): the
# library links PUBLIC to the libraries its row names, and DEPS or
# PRIVATE_DEPS naming a project library the row does not allow (directly or
# through the rows it names) stop the configure step. TEST_DEPS and
# BENCH_DEPS may in addition name test-support libraries.
set(MW_WARNINGS -Wall -Wextra)

# mw_layer(<target> <folder> [<target it may use>...]): one row of the table.
function(mw_layer target folder)
  get_property(rows GLOBAL PROPERTY MW_LAYERS)
  if(target IN_LIST rows)
    message(FATAL_ERROR "cmake/layers.cmake: ${target} has two rows")
  endif()
  set(allowed "")
  foreach(use IN LISTS ARGN)
    if(NOT use IN_LIST rows)
      message(FATAL_ERROR "cmake/layers.cmake: ${target} uses ${use}, which has no row above it")
    endif()
    get_property(below GLOBAL PROPERTY MW_LAYER_ALLOWED_${use})
    list(APPEND allowed ${use} ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL APPEND PROPERTY MW_LAYERS ${target})
  set_property(GLOBAL PROPERTY MW_LAYER_FOLDER_${target} ${folder})
  set_property(GLOBAL PROPERTY MW_LAYER_USES_${target} ${ARGN})
  set_property(GLOBAL PROPERTY MW_LAYER_ALLOWED_${target} ${allowed})
endfunction()

# Whether `dep` names a library of the table.
function(mw_is_project_library dep out)
  get_property(rows GLOBAL PROPERTY MW_LAYERS)
  if(dep IN_LIST rows OR dep MATCHES "^(marblewick|zelvo)_")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Stops when `deps` (of the named kind) name a project library that
# `target` may not use; test-support libraries pass when `testing` is set.
function(mw_layer_check target kind testing)
  get_property(allowed GLOBAL PROPERTY MW_LAYER_ALLOWED_${target})
  foreach(dep IN LISTS ARGN)
    mw_is_project_library(${dep} project)
    if(NOT project OR dep IN_LIST allowed)
      continue()
    endif()
    get_property(folder GLOBAL PROPERTY MW_LAYER_FOLDER_${dep})
    if(testing AND folder MATCHES "^libs/testing/")
      continue()
    endif()
    message(FATAL_ERROR "${target}: ${kind} names ${dep}, which its row in cmake/layers.cmake does not allow")
  endforeach()
endfunction()

# Sets `out` to the link items for `libs`: a library declared WHOLE_ARCHIVE
# becomes $<LINK_LIBRARY:WHOLE_ARCHIVE,...>, every other item stays as it is.
function(mw_link_items out)
  set(items "")
  foreach(lib IN LISTS ARGN)
    get_property(whole GLOBAL PROPERTY MW_WHOLE_ARCHIVE_${lib})
    if(whole)
      list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      list(APPEND items ${lib})
    endif()
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()

function(mw_library name)
  cmake_parse_arguments(A "WHOLE_ARCHIVE" "TARGET" "DEPS;PRIVATE_DEPS;TEST_DEPS;BENCH_DEPS;EXCLUDE;EXTRA_SOURCES" ${ARGN})
  if(A_TARGET)
    set(target ${A_TARGET})
  else()
    set(target marblewick_${name})
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  get_property(rows GLOBAL PROPERTY MW_LAYERS)
  get_property(folder GLOBAL PROPERTY MW_LAYER_FOLDER_${target})
  if(NOT target IN_LIST rows)
    message(FATAL_ERROR "${target} has no row in cmake/layers.cmake")
  endif()
  if(NOT "${PROJECT_SOURCE_DIR}/${folder}" STREQUAL "${dir}")
    message(FATAL_ERROR "${target} is declared in ${dir}, but its row in cmake/layers.cmake says ${folder}")
  endif()
  get_property(uses GLOBAL PROPERTY MW_LAYER_USES_${target})
  mw_link_items(uses ${uses})
  if(A_WHOLE_ARCHIVE)
    set_property(GLOBAL PROPERTY MW_WHOLE_ARCHIVE_${target} TRUE)
  endif()
  mw_link_items(self ${target})
  mw_layer_check(${target} DEPS FALSE ${A_DEPS})
  mw_layer_check(${target} PRIVATE_DEPS FALSE ${A_PRIVATE_DEPS})
  mw_layer_check(${target} TEST_DEPS TRUE ${A_TEST_DEPS})
  mw_layer_check(${target} BENCH_DEPS TRUE ${A_BENCH_DEPS})
  mw_link_items(A_DEPS ${A_DEPS})
  mw_link_items(A_PRIVATE_DEPS ${A_PRIVATE_DEPS})
  # A feature library's integrations/<name>.cpp (or integrations/<name>/) is
  # compiled into the target <name>, marblewick_<name>, or marblewick_<rest>
  # for a name zv_<rest>: the layering test relies on the name.
  foreach(extra IN LISTS A_EXTRA_SOURCES)
    if(extra MATCHES "/integrations/([^/.]+)")
      set(iname ${CMAKE_MATCH_1})
      string(REGEX REPLACE "^zv_" "" bare ${iname})
      if(NOT (iname STREQUAL target OR "marblewick_${iname}" STREQUAL target
              OR "marblewick_${bare}" STREQUAL target))
        message(FATAL_ERROR "${target} compiles ${extra}, an integration named for ${iname}")
      endif()
    endif()
  endforeach()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "^${dir}/(tests|bench|fuzz|tools|testdata)/")
  foreach(pattern IN LISTS A_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  list(APPEND sources ${A_EXTRA_SOURCES})

  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${MW_WARNINGS})
    target_link_libraries(${target} PUBLIC ${uses} ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    # Headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${uses} ${A_DEPS} ${A_PRIVATE_DEPS})
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(tests AND NOT MW_FUZZ)
    add_executable(${target}_tests ${tests})
    target_compile_options(${target}_tests PRIVATE ${MW_WARNINGS})
    mw_link_items(test_deps ${A_TEST_DEPS})
    target_link_libraries(${target}_tests PRIVATE ${self} ${A_PRIVATE_DEPS} ${test_deps}
      GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${dir})
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
  if(benches AND MW_BENCH AND NOT MW_FUZZ)
    add_executable(${target}_bench ${benches})
    target_compile_options(${target}_bench PRIVATE ${MW_WARNINGS})
    mw_link_items(bench_deps ${A_BENCH_DEPS})
    target_link_libraries(${target}_bench PRIVATE ${self} ${A_PRIVATE_DEPS} ${bench_deps}
      benchmark::benchmark)
    set_property(GLOBAL APPEND PROPERTY MW_BENCH_TARGETS ${target}_bench)
  endif()

  file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/fuzz/*.cpp)
  foreach(fuzzer IN LISTS fuzzers)
    get_filename_component(fname ${fuzzer} NAME_WE)
    set(exe ${target}_fuzz_${fname})
    if(MW_FUZZ)
      add_executable(${exe} ${fuzzer})
      target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${exe} PRIVATE ${self} ${A_PRIVATE_DEPS})
    else()
      add_executable(${exe} ${fuzzer} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
      target_compile_options(${exe} PRIVATE ${MW_WARNINGS})
      target_link_libraries(${exe} PRIVATE ${self} ${A_PRIVATE_DEPS})
      add_test(NAME ${target}.fuzz_replay.${fname}
        COMMAND ${exe} ${dir}/fuzz/corpus/${fname})
    endif()
  endforeach()
endfunction()
