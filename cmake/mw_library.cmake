# mw_library(<name> [TARGET <target>] [DEPS ...] [PRIVATE_DEPS ...]
#            [TEST_DEPS ...] [BENCH_DEPS ...] [EXCLUDE <regex>...]
#            [EXTRA_SOURCES <file>...])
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
# Include paths start at the repository root. Tests run in the library's own
# folder, so they find fixtures as "testdata/..."; no absolute path is compiled
# in, which keeps ccache hits across clones.
set(MW_WARNINGS -Wall -Wextra)

function(mw_library name)
  cmake_parse_arguments(A "" "TARGET" "DEPS;PRIVATE_DEPS;TEST_DEPS;BENCH_DEPS;EXCLUDE;EXTRA_SOURCES" ${ARGN})
  if(A_TARGET)
    set(target ${A_TARGET})
  else()
    set(target marblewick_${name})
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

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
    target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    # Headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_DEPS} ${A_PRIVATE_DEPS})
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(tests AND NOT MW_FUZZ)
    add_executable(${target}_tests ${tests})
    target_compile_options(${target}_tests PRIVATE ${MW_WARNINGS})
    target_link_libraries(${target}_tests PRIVATE ${target} ${A_PRIVATE_DEPS} ${A_TEST_DEPS}
      GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${dir})
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
  if(benches AND MW_BENCH AND NOT MW_FUZZ)
    add_executable(${target}_bench ${benches})
    target_compile_options(${target}_bench PRIVATE ${MW_WARNINGS})
    target_link_libraries(${target}_bench PRIVATE ${target} ${A_PRIVATE_DEPS} ${A_BENCH_DEPS}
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
      target_link_libraries(${exe} PRIVATE ${target} ${A_PRIVATE_DEPS})
    else()
      add_executable(${exe} ${fuzzer} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
      target_compile_options(${exe} PRIVATE ${MW_WARNINGS})
      target_link_libraries(${exe} PRIVATE ${target} ${A_PRIVATE_DEPS})
      add_test(NAME ${target}.fuzz_replay.${fname}
        COMMAND ${exe} ${dir}/fuzz/corpus/${fname})
    endif()
  endforeach()
endfunction()
