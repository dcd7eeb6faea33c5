# One way to declare a library, its tests, its benchmarks and its fuzz targets, so that
# adding a library to the tree is three lines in its own CMakeLists.txt.
#
#   tovel_library(data SOURCES src/a.cpp ... DEPS fmt::fmt PRIVATE_DEPS ZLIB::ZLIB)
#   tovel_tests(data SOURCES tests/a_test.cpp ... DEPS tovel-data-testsupport)
#   tovel_bench(data SOURCES bench/a_bench.cpp)
#   tovel_fuzz(data iso_fuzz SOURCES fuzz/iso_fuzz.cpp)

# Sources compile in unity batches of up to this many, the batches of a target of even
# length (72 files make three of 24, not two of 32 and one of 8, so none is left small).
# A library's files share most of their headers and the templates those instantiate, and
# a batch parses the one and generates code for its own copy of the other once: tovel-world's
# sources took about a quarter less CPU time in batches of 16 than of 8, and a fifth less
# again in batches of 32. An edit to a source recompiles its batch.
set(TOVEL_UNITY_BATCH 32 CACHE STRING "Most sources per unity batch")
# A test program's files instantiate the same GoogleTest, fmt and library templates, and
# each batch generates sanitized code for its own copy of them: two batches of 16 of
# tovel-world's tests took a fifth more CPU time than the same files in one of 32.
set(TOVEL_TEST_UNITY_BATCH 32 CACHE STRING "Most sources per unity batch of a test program")
option(TOVEL_UNITY "Compile sources in unity batches" ON)
function(tovel_batches target)
  if(NOT TOVEL_UNITY)
    return()
  endif()
  set(size ${TOVEL_UNITY_BATCH})
  if(ARGC GREATER 1)
    set(size ${ARGV1})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size}
                                             TOVEL_UNITY_MOST ${size})
  # The batches are evened out once the folder has marked the sources it keeps apart.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL tovel_even_out [[${target}]])")
endfunction()

# How many of N sources each batch takes so that the fewest batches of at most SIZE are
# of even length.
function(tovel_even_length n size out)
  set(per ${size})
  if(n GREATER 0)
    math(EXPR batches "(${n} + ${size} - 1) / ${size}")
    math(EXPR per "(${n} + ${batches} - 1) / ${batches}")
  endif()
  set(${out} ${per} PARENT_SCOPE)
endfunction()

# A target's batches of even length: as many as its most per batch needs, the sources
# shared out among them. Sources kept out of the batches, marked so or with options or
# definitions of their own, are not counted.
function(tovel_even_out target)
  get_target_property(size ${target} TOVEL_UNITY_MOST)
  if(NOT size)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(c|cpp)$")
  set(n 0)
  foreach(src IN LISTS sources)
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${src} COMPILE_OPTIONS)
    if(NOT skip AND NOT defs AND NOT opts)
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  tovel_even_length(${n} ${size} per)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${per})
endfunction()

# A target whose sources share file-local names (constants, helpers) with neighbours that
# a larger batch would give them keeps batches of exactly SIZE in source order.
function(tovel_fixed_batches target size)
  if(NOT TOVEL_UNITY OR NOT TARGET ${target})
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${size} TOVEL_UNITY_MOST "")
endfunction()

# Sources a folder keeps out of a target's batches (SKIP_UNITY_BUILD_INCLUSION) because
# their names would meet the other sources' compile in batches of their own instead of one
# by one: each alone parses the same heavy headers again, which cost tovel-game about ten
# minutes of CPU a cold build. The folder calls this once it has marked them. The rest keep
# batches of the target's size in their order; a source with compile definitions or
# options of its own still compiles alone.
function(tovel_batch_apart target)
  if(NOT TOVEL_UNITY OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  get_target_property(sources ${target} SOURCES)
  set(together)
  set(apart)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.(c|cpp)$")
      continue()
    endif()
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${src} COMPILE_OPTIONS)
    if(defs OR opts)
      continue()
    endif()
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      list(APPEND apart ${src})
    else()
      list(APPEND together ${src})
    endif()
  endforeach()
  # Named by number, as CMake names its own batches, so their objects stay what they were;
  # of even length too, unless the target keeps batches of a fixed size.
  set(per ${size})
  get_target_property(most ${target} TOVEL_UNITY_MOST)
  if(most)
    list(LENGTH together n)
    tovel_even_length(${n} ${size} per)
  endif()
  set(i 0)
  foreach(src IN LISTS together)
    math(EXPR batch "${i} / ${per}")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${batch})
    math(EXPR i "${i} + 1")
  endforeach()
  # The marked sources in as few batches as the size allows, of even length.
  list(LENGTH apart n)
  tovel_even_length(${n} ${size} per)
  set(i 0)
  foreach(src IN LISTS apart)
    math(EXPR batch "${i} / ${per}")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP apart${batch} SKIP_UNITY_BUILD_INCLUSION OFF)
    math(EXPR i "${i} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# A precompiled header of the standard library and fmt, shared by every library of a test
# build, so a cold build parses them once instead of in every batch (a batch compiles about
# 7% faster). The test programs do not use one: their sanitized code, not GoogleTest's
# headers, is what they spend their time on, and one made with GoogleTest measured no
# faster. A compiler cache keeps objects made with a precompiled header only when it may
# overlook what the header hides from it (CCACHE_SLOPPINESS with pch_defines, which the
# Makefile sets for make test), so it is on by default where no cache is used
# (scripts/build-times) or the cache is told so (make test, CI's cold builds), and only
# with gcc, which accepts one header made once for targets whose own definitions differ.
set(tovel_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND (NOT CCACHE_PROGRAM OR "$ENV{CCACHE_DISABLE}"
                                             OR "$ENV{CCACHE_SLOPPINESS}" MATCHES "pch_defines"))
  set(tovel_pch_default ON)
endif()
option(TOVEL_PCH "A precompiled header for the libraries of a test build" ${tovel_pch_default})
set(tovel_pch_std <algorithm> <array> <cstdint> <cstring> <expected> <filesystem> <functional> <map>
    <memory> <optional> <span> <string> <string_view> <unordered_map> <variant> <vector> <fmt/format.h>)
# A sanitized library leaves out three of UBSan's checks that cost a fifth of what a
# library batch takes to compile, the compiler emitting one at nearly every pointer use:
# a null access still faults under AddressSanitizer, a misaligned access is no fault on
# this machine, and ASan's red zones catch a read past an object unless it stays inside a
# larger one. Every other check (overflow, shifts, bounds, enums, vptr, pointer overflow)
# and ASan whole stay on the code under test. The precompiled header's anchor takes the
# same options, so the libraries can reuse it.
function(tovel_library_checks target)
  if(TOVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=null,alignment,object-size)
  endif()
endfunction()

function(tovel_use_pch target)
  if(NOT TOVEL_PCH OR NOT TOVEL_TESTS)
    return()
  endif()
  set(anchor tovel-lib-pch)
  if(NOT TARGET ${anchor})
    file(WRITE ${PROJECT_BINARY_DIR}/${anchor}.cpp "// the precompiled header's own translation unit\n")
    add_library(${anchor} STATIC ${PROJECT_BINARY_DIR}/${anchor}.cpp)
    target_link_libraries(${anchor} PRIVATE fmt::fmt)
    tovel_library_checks(${anchor})
    target_precompile_headers(${anchor} PRIVATE ${tovel_pch_std})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${anchor})
endfunction()

function(tovel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(target tovel-${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_definitions(${target} PRIVATE TOVEL_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  tovel_batches(${target})
  tovel_library_checks(${target})
  tovel_use_pch(${target})
endfunction()

# The tests' own code, and their builders, leave out UBSan and ASan's checks of stack
# variables used after their scope in a sanitized build: those were about half of what a
# test batch cost to compile, the compiler emitting checks at nearly every pointer use and
# every temporary of GoogleTest's assertions, while the faults they look for are the
# libraries', which keep their checks. A test reading past what a library handed it still
# stops on ASan's heap, stack and global red zones. An inline library function that a
# test unit instantiates may be the unchecked copy the linker keeps.
#
# Nor do they carry line tables there: those were a tenth of what a test batch cost to
# compile, and a sanitizer's report still names every function of a test, while the
# libraries' frames, where the faults are looked for, keep their files and lines (a failed
# assertion gives its own). TOVEL_TEST_LINES=ON keeps them, to step through a test.
option(TOVEL_TEST_LINES "Line tables for the tests' and benchmarks' own code in a sanitized build" OFF)
function(tovel_test_checks target)
  if(TOVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined
                                             -fno-sanitize-address-use-after-scope)
    tovel_test_lines(${target})
  endif()
endfunction()
function(tovel_test_lines target)
  if(NOT TOVEL_TEST_LINES)
    target_compile_options(${target} PRIVATE -g0)
  endif()
endfunction()

# Shared test builders of a library (ISO writer, ELF writer, fake archives ...), for its
# own tests and for the tests of libraries above it.
function(tovel_testsupport name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  # Benchmarks build their inputs with the same builders as the tests, and so do the fuzz
  # targets that start from a synthetic program.
  if(NOT TOVEL_TESTS AND NOT TOVEL_BENCH AND NOT TOVEL_FUZZ)
    return()
  endif()
  set(target tovel-${name}-testsupport)
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/support)
  target_link_libraries(${target} PUBLIC tovel-${name} GTest::gtest ${ARG_DEPS})
  target_compile_definitions(${target} PRIVATE TOVEL_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  tovel_batches(${target})
  tovel_test_checks(${target})
endfunction()

function(tovel_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TOVEL_TESTS)
    return()
  endif()
  set(target tovel-${name}-tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE tovel-${name} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    TOVEL_SOURCE_ROOT="${PROJECT_SOURCE_DIR}"
    TOVEL_TEST_TMP="${CMAKE_CURRENT_BINARY_DIR}/tmp"
    # A plain path, not a target reference, so a library's tests build without waiting
    # for the executable; ctest runs after the whole tree is built.
    TOVEL_PROGRAM="${PROJECT_BINARY_DIR}/app/tovel-quodle")
  tovel_batches(${target} ${TOVEL_TEST_UNITY_BATCH})
  tovel_test_checks(${target})
  set(environment "TOVEL_PROGRAM=${PROJECT_BINARY_DIR}/app/tovel-quodle")
  tovel_costs_at_end()
  if(TOVEL_TEST_PER_SUITE)
    tovel_suite_tests(${target} "${environment}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# ctest runs each test suite of a test program in one process, not each test in a process
# of its own: a sanitized test program takes about 0.3 s to start and end, which 1700 tests
# paid one by one, and a suite's shared fixture (SetUpTestSuite: synthetic discs, their
# images) is then made once for the suite. The tests are written to run together, as a
# developer runs a program with --gtest_filter. A suite's time limit covers all its tests.
option(TOVEL_TEST_PER_SUITE "One ctest test per test suite" ON)
set(TOVEL_SUITE_TIMEOUT 1800 CACHE STRING "Seconds a test suite may run")
# Short suites (those cmake/suite-seconds.txt does not name) run this many to a process;
# 1 runs each alone, as scripts/suite-seconds needs to see which suites have grown slow.
set(TOVEL_SUITE_GROUP 8 CACHE STRING "Short test suites run together in one process")
set(tovel_suite_script ${CMAKE_CURRENT_LIST_DIR}/SuiteTests.cmake)
# How long the slow suites take (scripts/suite-seconds writes it from a run), so that ctest
# starts them first.
set(tovel_suite_seconds ${CMAKE_CURRENT_LIST_DIR}/suite-seconds.txt)
# The file names whole ctest entries too (a benchmark program's run, a step program's
# golden run), which are no suites: each directory gives those it added their seconds as
# their cost once it has added them all, so a cold run, which has no times of its own yet,
# starts them among the first as well.
function(tovel_costs_of_directory)
  file(STRINGS "${tovel_suite_seconds}" cost_lines REGEX "^[A-Za-z_0-9./+-]+ [0-9.]+$")
  foreach(cost_line IN LISTS cost_lines)
    string(REPLACE " " ";" cost_pair "${cost_line}")
    list(GET cost_pair 0 cost_test)
    list(GET cost_pair 1 cost_seconds)
    if(TEST "${cost_test}")
      set_tests_properties("${cost_test}" PROPERTIES COST ${cost_seconds})
    endif()
  endforeach()
endfunction()
function(tovel_costs_at_end)
  get_directory_property(deferred tovel_costs_deferred)
  if(NOT deferred)
    set_directory_properties(PROPERTIES tovel_costs_deferred ON)
    cmake_language(DEFER CALL tovel_costs_of_directory)
  endif()
endfunction()

function(tovel_suite_tests target environment)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${list_file}
      -DENVIRONMENT=${environment} -DTIMEOUT=${TOVEL_SUITE_TIMEOUT} -DSECONDS=${tovel_suite_seconds}
      -DGROUP=${TOVEL_SUITE_GROUP}
      -P ${tovel_suite_script}
    BYPRODUCTS ${list_file}
    VERBATIM)
  # A program that is not built yet shows as one failing test instead of none.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n  include(\"${list_file}\")\n"
    "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# A benchmark program links the tree's own main (bench/support/main.cpp), which fails the
# run when a benchmark stops with an error. In a build with tests, ctest runs each program
# whole, every benchmark for one iteration (TOVEL_BENCH_ONCE; bench/support/run_once.h):
# an error, a crash or a sanitizer's report then fails the tests.
# A sanitized build runs each benchmark once, as a smoke test of the libraries under it, and
# those keep every check; the benchmarks' own code (inputs, loops, the peers) compiles
# without instrumentation, which halves what a benchmark batch costs (a tenth of a cold
# test build's compile time went to the benchmarks). The program still links the
# sanitizers' runtime, so a fault in a library's own code stops it as in a test; an inline
# library function that a benchmark instantiates may be the unchecked copy it keeps.
function(tovel_bench_checks target)
  if(TOVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
    tovel_test_lines(${target})
  endif()
endfunction()

function(tovel_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TOVEL_BENCH)
    return()
  endif()
  set(main tovel-bench-main)
  if(NOT TARGET ${main})
    add_library(${main} OBJECT ${PROJECT_SOURCE_DIR}/bench/support/main.cpp)
    target_link_libraries(${main} PUBLIC benchmark::benchmark)
    target_include_directories(${main} PUBLIC ${PROJECT_SOURCE_DIR}/bench/support)
    tovel_bench_checks(${main})
  endif()
  set(target tovel-${name}-bench)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE tovel-${name} ${ARG_DEPS} ${main})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  # In batches, as a test program's files are: a library's benchmarks share its heavy
  # headers, and one by one they were about a fifth of a cold test build's compile time.
  # The replaced operator new keeps a file of its own.
  tovel_batches(${target} ${TOVEL_TEST_UNITY_BATCH})
  tovel_bench_checks(${target})
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/bench/alloc_count.cpp TARGET_DIRECTORY ${target}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  if(TOVEL_TESTS)
    add_test(NAME ${target} COMMAND ${target} --benchmark_min_time=0)
    set_tests_properties(${target} PROPERTIES ENVIRONMENT TOVEL_BENCH_ONCE=1 LABELS bench
                                              TIMEOUT ${TOVEL_SUITE_TIMEOUT})
    tovel_costs_at_end()
  endif()
endfunction()

# libFuzzer targets: built only in a clang configuration with TOVEL_FUZZ=ON. A target links
# its library's parsers (tovel_fuzz_parsers) where the folder names them, else the whole
# library. Seeds live in fuzz/corpus/<fuzzer>/ and a dictionary, where the format has
# magic words, in fuzz/<fuzzer>.dict; scripts/fuzz looks for both when it runs.
function(tovel_fuzz name fuzzer)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TOVEL_FUZZ)
    return()
  endif()
  set(target tovel-${name}-${fuzzer})
  set(library tovel-${name})
  if(TARGET tovel-${name}-parsers)
    set(library tovel-${name}-parsers)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE ${library} ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TOVEL_FUZZ_TARGETS ${target})
  set_property(GLOBAL APPEND PROPERTY TOVEL_FUZZ_LINES
    "${target} $<TARGET_FILE:${target}> ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${fuzzer}")
endfunction()

# The few sources of a library that its fuzz targets parse with, as a library of their own
# in a fuzz build: the targets link it instead of the whole library, so the fuzz build
# compiles neither the rest of the library nor what only the rest needs. SOURCES are
# paths or globs under the folder; DEPS are what those sources need, PRIVATE_DEPS as for
# the library. A library of the tree named in DEPS that has parsers of its own is linked
# through them, so one folder's parsers do not bring back the whole of another.
function(tovel_fuzz_parsers name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT TOVEL_FUZZ OR NOT ARG_SOURCES)
    return()
  endif()
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  list(TRANSFORM ARG_SOURCES PREPEND ${here}/)
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_SOURCES})
  set(deps)
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^tovel-[a-z0-9]+$")
      set(dep "$<IF:$<TARGET_EXISTS:${dep}-parsers>,${dep}-parsers,${dep}>")
    endif()
    list(APPEND deps "${dep}")
  endforeach()
  set(target tovel-${name}-parsers)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${here}/include PRIVATE ${here}/src)
  target_link_libraries(${target} PUBLIC ${deps} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_definitions(${target} PRIVATE TOVEL_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  # The parsers compile in the library's own batches, each holding the parsers that the
  # library's batch holds, in the library's order: a file then meets no neighbour it does
  # not meet in the library, so no file-local name can hide another's there unseen.
  if(TOVEL_UNITY)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL tovel_parsers_batches [[${name}]])")
  endif()
endfunction()

# The library's batches, worked out as CMake makes them once its size is evened out: its
# sources in order, those kept out of the batches left out, each language by itself. The
# parsers' sources take their batch as a group, in the library's order.
function(tovel_parsers_batches name)
  set(library tovel-${name})
  set(target tovel-${name}-parsers)
  get_target_property(size ${library} UNITY_BUILD_BATCH_SIZE)
  get_target_property(lib_sources ${library} SOURCES)
  get_target_property(own ${target} SOURCES)
  list(REMOVE_DUPLICATES own)
  set(ordered)
  set(grouped)
  set(c_index 0)
  set(cxx_index 0)
  foreach(src IN LISTS lib_sources)
    if(NOT src MATCHES "\\.(c|cpp)$")
      continue()
    endif()
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${src} COMPILE_OPTIONS)
    set(lang cxx)
    if(src MATCHES "\\.c$")
      set(lang c)
    endif()
    set(group)
    if(NOT skip AND NOT defs AND NOT opts)
      math(EXPR batch "${${lang}_index} / ${size}")
      set(group ${lang}${batch})
      math(EXPR ${lang}_index "${${lang}_index} + 1")
    endif()
    if(src IN_LIST own)
      list(APPEND ordered ${src})
      if(group)
        list(APPEND grouped "${src}|${group}")
      endif()
    endif()
  endforeach()
  foreach(pair IN LISTS grouped)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 src)
    list(GET pair 1 group)
    set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  # Sources of the parsers' own (generated ones) compile by themselves after the rest.
  foreach(src IN LISTS own)
    if(NOT src IN_LIST ordered)
      list(APPEND ordered ${src})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES SOURCES "${ordered}" UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# A library folder laid out the usual way, declared in one call: src/**.cpp make the
# library, tests/support/*.cpp its test builders (tovel-NAME-testsupport), the other
# tests/**.cpp its one test binary, bench/*.cpp its benchmark binary and each
# fuzz/*.cpp a libFuzzer target. New files are picked up without editing CMake.
# FUZZ_SOURCES and FUZZ_DEPS name the fuzz targets' parsers (tovel_fuzz_parsers).
#
#   tovel_folder(data DEPS fmt::fmt PRIVATE_DEPS ZLIB::ZLIB TEST_DEPS ... BENCH_DEPS ...)
#   tovel_folder(game DEPS ... FUZZ_SOURCES src/roles.cpp src/settings/*.cpp FUZZ_DEPS tovel-data)
function(tovel_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;BENCH_DEPS;FUZZ_SOURCES;FUZZ_DEPS" ${ARGN})
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${here}/src/*.cpp ${here}/src/*.c)
  if(NOT srcs)
    return()
  endif()
  tovel_library(${name} SOURCES ${srcs} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})

  file(GLOB support CONFIGURE_DEPENDS ${here}/tests/support/*.cpp)
  set(support_target)
  if(support)
    tovel_testsupport(${name} SOURCES ${support} DEPS ${ARG_TEST_DEPS})
    set(support_target tovel-${name}-testsupport)
  endif()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${here}/tests/*.cpp)
  list(FILTER tests EXCLUDE REGEX "/tests/support/")
  list(FILTER tests EXCLUDE REGEX "/tests/programs/")
  if(tests)
    tovel_tests(${name} SOURCES ${tests} DEPS ${support_target} ${ARG_TEST_DEPS})
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${here}/bench/*.cpp)
  if(benches)
    tovel_bench(${name} SOURCES ${benches} DEPS ${support_target} ${ARG_BENCH_DEPS})
  endif()

  tovel_fuzz_parsers(${name} SOURCES ${ARG_FUZZ_SOURCES} DEPS ${ARG_FUZZ_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  file(GLOB fuzzers CONFIGURE_DEPENDS ${here}/fuzz/*.cpp)
  foreach(f IN LISTS fuzzers)
    get_filename_component(stem ${f} NAME_WE)
    tovel_fuzz(${name} ${stem} SOURCES ${f})
  endforeach()
endfunction()

# Checks against MPFR where it is installed: the target gets TOVEL_HAVE_MPFR and the
# library, and a test that needs it says it is skipped elsewhere.
function(tovel_with_mpfr target)
  find_path(TOVEL_MPFR_INCLUDE mpfr.h)
  find_library(TOVEL_MPFR_LIBRARY mpfr)
  if(TOVEL_MPFR_INCLUDE AND TOVEL_MPFR_LIBRARY)
    target_compile_definitions(${target} PRIVATE TOVEL_HAVE_MPFR=1)
    target_include_directories(${target} PRIVATE ${TOVEL_MPFR_INCLUDE})
    target_link_libraries(${target} PRIVATE ${TOVEL_MPFR_LIBRARY})
  endif()
endfunction()
