# Included by the top-level CMakeLists.txt when NEVI_SANITIZE is on, before
# any target is declared: links the sanitizer defaults of
# sanitizer_options.cpp into every program that follows.
add_library(nevi_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.cpp)
target_compile_definitions(nevi_sanitizer_options PRIVATE
  NEVI_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}/lsan.supp"
  $<$<STREQUAL:${NEVI_MPI_KIND},openmpi>:NEVI_SLOW_UNWIND>)
link_libraries($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:nevi_sanitizer_options>)
