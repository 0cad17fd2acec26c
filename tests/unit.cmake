# Unit tests live beside the code they test. The pure ones need no tool
# interface; the others run over the fake one, so only the MPICH build has them.
file(GLOB NEVI_PURE_TESTS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/nevi_info/markup/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/cli/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/output/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/json/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/suggest/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/ranks/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/ranks_model/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/readings/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/snapshot/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/compare/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/check/probe_test.cpp)
add_executable(nevi_unit_tests ${NEVI_PURE_TESTS})
target_include_directories(nevi_unit_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(nevi_unit_tests PRIVATE nevi_core GTest::gtest_main MPI::MPI_C)
gtest_discover_tests(nevi_unit_tests NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)

# The rooms that never call the library, linked without it: a test that
# needed MPI here would not link.
file(GLOB NEVI_ROOM_TESTS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/nevi_info/settings/*_test.cpp
  ${PROJECT_SOURCE_DIR}/nevi_info/verdict/*_test.cpp)
add_executable(nevi_room_tests ${NEVI_ROOM_TESTS})
target_link_libraries(nevi_room_tests PRIVATE nevi_settings nevi_verdict nevi_test_support
                                              GTest::gtest_main)
gtest_discover_tests(nevi_room_tests NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)

if(NEVI_HAVE_FAKE)
  file(GLOB NEVI_FAKE_BACKED_TESTS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/nevi_info/mpit/*_test.cpp
    ${PROJECT_SOURCE_DIR}/nevi_info/variables/*_test.cpp
    ${PROJECT_SOURCE_DIR}/nevi_info/views/*_test.cpp)
  add_executable(nevi_fake_unit_tests ${NEVI_FAKE_BACKED_TESTS})
  target_include_directories(nevi_fake_unit_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(nevi_fake_unit_tests PRIVATE nevi_core nevi_fake_mpi GTest::gtest_main)
  gtest_discover_tests(nevi_fake_unit_tests NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60)
endif()
