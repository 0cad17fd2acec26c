# libFuzzer targets, built with -DNEVI_FUZZ=ON by clang (CC=clang
# CXX=clang++; libFuzzer comes with Debian's libclang-rt-14-dev). Each target
# compiles the code it exercises from source, so that code carries the
# fuzzer's coverage instrumentation and both sanitizers. ctest runs each
# target (label `fuzz`) over a fixed number of inputs from a fixed seed,
# starting from the committed seeds in tests/fuzz_corpus/TARGET and from
# what earlier runs in this build directory found.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "NEVI_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

set(NEVI_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
set(NEVI_FUZZ_RUNS 500000 CACHE STRING "Inputs each fuzz target tries under ctest")
set(NEVI_FUZZ_CORPUS ${PROJECT_SOURCE_DIR}/tests/fuzz_corpus)
add_custom_target(nevi_fuzzers)

# nevi_add_fuzzer(NAME MAX_LEN [SHARDS N] SOURCES...): a target whose inputs
# cost more runs as N tests, each over 1/N of the inputs from a seed and a
# corpus of its own, so that ctest runs them side by side.
function(nevi_add_fuzzer name max_len)
  cmake_parse_arguments(FUZZ "" "SHARDS" "" ${ARGN})
  if(NOT FUZZ_SHARDS)
    set(FUZZ_SHARDS 1)
  endif()
  add_executable(${name} ${FUZZ_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${NEVI_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE ${NEVI_FUZZ_FLAGS})
  add_dependencies(nevi_fuzzers ${name})
  math(EXPR runs "${NEVI_FUZZ_RUNS} / ${FUZZ_SHARDS}")
  foreach(shard RANGE 1 ${FUZZ_SHARDS})
    set(test ${name})
    if(FUZZ_SHARDS GREATER 1)
      set(test ${name}_${shard})
    endif()
    # New inputs and crashing inputs stay in the build directory; the
    # committed seeds are only read.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${test})
    file(MAKE_DIRECTORY ${work}/corpus ${work}/artifacts)
    add_test(NAME ${test}
             COMMAND ${name} -runs=${runs} -seed=${shard} -max_len=${max_len} -timeout=10
                     -dict=${NEVI_FUZZ_CORPUS}/${name}.dict -artifact_prefix=${work}/artifacts/
                     -print_final_stats=1 ${work}/corpus ${NEVI_FUZZ_CORPUS}/${name})
    set_tests_properties(${test} PROPERTIES LABELS fuzz TIMEOUT 900)
  endforeach()
endfunction()

nevi_add_fuzzer(options_fuzz 4096
  ${PROJECT_SOURCE_DIR}/nevi_info/cli/options_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/cli/options.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/base/error/failure.cpp)
nevi_add_fuzzer(tags_fuzz 4096
  ${PROJECT_SOURCE_DIR}/nevi_info/model/variables/tags_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/base/markup/tags.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/variables/level.cpp)
nevi_add_fuzzer(layout_fuzz 4096
  ${PROJECT_SOURCE_DIR}/nevi_info/base/markup/layout_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/base/markup/layout.cpp)
# json-c, linked as installed, reads every document back: a parser that
# shares nothing with the writer, and whose coverage does not guide the
# target.
find_package(json-c CONFIG REQUIRED)
# Each input is written and read back whole by a second parser: the
# slowest target, in two shards.
nevi_add_fuzzer(json_fuzz 4096 SHARDS 2
  ${PROJECT_SOURCE_DIR}/nevi_info/base/json/json_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/base/json/json.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/base/markup/real.cpp)
target_link_libraries(json_fuzz PRIVATE json-c::json-c)
nevi_add_fuzzer(settings_fuzz 4096
  ${PROJECT_SOURCE_DIR}/nevi_info/family/settings/param_files_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/family/settings/param_files.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/family/settings/environment.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/family/traits/family.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/family/verdict/values.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/family/verdict/judging.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/family/verdict/listed_words.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/family/verdict/components.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/base/suggest/suggest.cpp)
# RapidJSON 1.1.0's null stack plus a size, before its first allocation (see
# nevi_info/CMakeLists.txt).
set_source_files_properties(${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/snapshot.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/walk.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/job.cpp ${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/documents.cpp
  PROPERTIES COMPILE_OPTIONS -fno-sanitize=pointer-overflow)
# The snapshot reader, with RapidJSON's headers compiled into the target.
nevi_add_fuzzer(snapshot_fuzz 65536
  ${PROJECT_SOURCE_DIR}/nevi_info/model/compare/snapshot_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/snapshot.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/walk.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/fields.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/places.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/job.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/snapshot/documents.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/compare/compare.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/model/ranks_model/readings.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/family/traits/family.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/base/suggest/suggest.cpp)
