// Defaults of the sanitizer runtimes, built into every program of a
// sanitizer build, so that ctest, a test binary or bin/nevi_info run by hand
// all behave alike without any environment: the first report ends the
// process with a failure, and the MPI libraries' own allocations that live
// until exit are not reported as leaks. ASAN_OPTIONS, LSAN_OPTIONS and
// UBSAN_OPTIONS still override each setting.

extern "C" {

__attribute__((used, visibility("default"))) const char* __asan_default_options() {
  // Open MPI's libraries are built without frame pointers: only the slow
  // unwinder finds the MPI frames that the leak suppressions name.
  return "halt_on_error=1:detect_leaks=1:strict_string_checks=1:"
         "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
#ifdef NEVI_SLOW_UNWIND
         ":fast_unwind_on_malloc=0"
#endif
      ;
}

__attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "suppressions=" NEVI_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}

}  // extern "C"
