# Unit tests live beside the code they test, and one glob finds them all: a
# test file added anywhere under nevi_info/ is built and run. The room a
# file sits in decides what it links:
#   - rooms whose tests run over the fake tool interface (MPICH build only);
#   - the family layer's rooms, which never call the library, linked without
#     MPI, so that a test that needed MPI there would not link;
#   - every other room: the program's rooms and MPI.
set(NEVI_FAKE_BACKED_ROOMS mpit variables views)
file(GLOB_RECURSE NEVI_UNIT_TEST_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/nevi_info/*_test.cpp)
set(NEVI_PURE_TESTS "")
set(NEVI_ROOM_TESTS "")
set(NEVI_FAKE_BACKED_TESTS "")
foreach(test_file IN LISTS NEVI_UNIT_TEST_FILES)
  get_filename_component(test_room "${test_file}" DIRECTORY)
  get_filename_component(test_room "${test_room}" NAME)
  if(test_room IN_LIST NEVI_FAKE_BACKED_ROOMS)
    list(APPEND NEVI_FAKE_BACKED_TESTS "${test_file}")
  elseif(test_file MATCHES "^${PROJECT_SOURCE_DIR}/nevi_info/family/")
    list(APPEND NEVI_ROOM_TESTS "${test_file}")
  else()
    list(APPEND NEVI_PURE_TESTS "${test_file}")
  endif()
endforeach()

add_executable(nevi_unit_tests ${NEVI_PURE_TESTS})
# The recorder's rooms are objects of its library alone: the tests of its
# parts that call no MPI build those parts' sources in.
target_sources(nevi_unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/nevi_info/operations/recorder/totals.cpp
                                       ${PROJECT_SOURCE_DIR}/nevi_info/operations/recorder/summary.cpp)
target_include_directories(nevi_unit_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(nevi_unit_tests PRIVATE nevi_core nevi_test_support GTest::gtest_main MPI::MPI_C)
gtest_discover_tests(nevi_unit_tests NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)

add_executable(nevi_room_tests ${NEVI_ROOM_TESTS})
target_link_libraries(nevi_room_tests PRIVATE nevi_traits nevi_settings nevi_verdict nevi_test_support
                                              GTest::gtest_main)
gtest_discover_tests(nevi_room_tests NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)

if(NEVI_HAVE_FAKE)
  add_executable(nevi_fake_unit_tests ${NEVI_FAKE_BACKED_TESTS})
  target_include_directories(nevi_fake_unit_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(nevi_fake_unit_tests PRIVATE nevi_core nevi_fake_mpi GTest::gtest_main)
  gtest_discover_tests(nevi_fake_unit_tests NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)
endif()
