# Finds the MPI library that nevi_info links, through CMake's own FindMPI, so
# that an MPI is named here as for any CMake project that uses MPI: the mpicc
# on PATH (NEVI_MPI=auto, as after `module load`), -DMPI_C_COMPILER=WRAPPER or
# -DMPI_HOME=DIR. NEVI_MPI=mpich and NEVI_MPI=openmpi are short names for the
# Debian wrappers mpicc.mpich and mpicc.openmpi; they stand back whenever
# MPI_C_COMPILER or MPI_HOME names an MPI.
#
# Defines:
#   MPI::MPI_C        the MPI library with its header, linked dynamically
#   nevi_mpi_headers  the MPI header alone, for code that is linked later
#                     against either the library or the tests' fake one
#   NEVI_MPI_KIND     mpich, openmpi or other: whose header was found
#
# A library without the tool information interface that nevi_info calls is
# refused here, with the functions it lacks named.

set(NEVI_MPI "mpich" CACHE STRING
    "MPI to build against: mpich or openmpi (this system's mpicc.mpich or mpicc.openmpi), or auto (the mpicc on PATH, or MPI_C_COMPILER / MPI_HOME)")
set_property(CACHE NEVI_MPI PROPERTY STRINGS mpich openmpi auto)
if(NOT NEVI_MPI MATCHES "^(auto|mpich|openmpi)$")
  message(FATAL_ERROR "NEVI_MPI must be auto, mpich or openmpi, not '${NEVI_MPI}'")
endif()

# Every MPI function nevi_info calls (all from nevi_info/library/mpit/mpit.cpp): the
# tool interface, the library's identity, and the calls that tell whether
# MPI is initialised and explain an error code.
set(NEVI_MPIT_FUNCTIONS
  MPI_T_init_thread MPI_T_finalize
  MPI_T_cvar_get_num MPI_T_cvar_get_info
  MPI_T_cvar_handle_alloc MPI_T_cvar_read MPI_T_cvar_handle_free
  MPI_T_enum_get_info MPI_T_enum_get_item
  MPI_T_category_get_num MPI_T_category_get_info MPI_T_category_get_index
  MPI_T_category_get_cvars MPI_T_category_get_categories
  MPI_Get_library_version MPI_Get_version MPI_Initialized MPI_Finalized MPI_Type_get_name
  MPI_Error_string)

# The event calls, read only when the library has every one of them.
set(NEVI_MPIT_EVENT_FUNCTIONS
  MPI_T_event_get_num MPI_T_event_get_info MPI_T_source_get_num MPI_T_source_get_info
  MPI_T_category_get_num_events MPI_T_category_get_events)

# A wrapper that a short name or FindMPI's search chose on an earlier run,
# rather than the user, is chosen again when NEVI_MPI or MPI_HOME changes.
set(_nevi_request "${NEVI_MPI}|${MPI_HOME}|$ENV{MPI_HOME}")
if(DEFINED NEVI_MPI_CHOSEN_WRAPPER AND "${MPI_C_COMPILER}" STREQUAL NEVI_MPI_CHOSEN_WRAPPER
   AND NOT _nevi_request STREQUAL NEVI_MPI_CHOSEN_FOR)
  unset(MPI_C_COMPILER CACHE)
endif()
if(NOT MPI_C_COMPILER)
  unset(NEVI_MPI_CHOSEN_WRAPPER CACHE)
  set(_nevi_choose ON)
elseif(NOT "${MPI_C_COMPILER}" STREQUAL "${NEVI_MPI_CHOSEN_WRAPPER}")
  unset(NEVI_MPI_CHOSEN_WRAPPER CACHE)
endif()
if(_nevi_choose AND NOT NEVI_MPI STREQUAL "auto" AND NOT MPI_HOME AND NOT DEFINED ENV{MPI_HOME})
  find_program(_nevi_wrapper mpicc.${NEVI_MPI} NO_CACHE)
  if(NOT _nevi_wrapper)
    message(FATAL_ERROR
      "NEVI_MPI=${NEVI_MPI} builds with the wrapper mpicc.${NEVI_MPI}, which is not on PATH "
      "(Debian package lib${NEVI_MPI}-dev). Another MPI is named with -DNEVI_MPI=auto (the mpicc "
      "on PATH), -DMPI_C_COMPILER=/path/to/mpicc or -DMPI_HOME=DIR.")
  endif()
  set(MPI_C_COMPILER "${_nevi_wrapper}" CACHE FILEPATH "MPI compiler for C" FORCE)
endif()

# FindMPI keeps what it learnt from a wrapper in the cache and does not ask
# again. When the wrapper to start from is another one than last time, or a
# name that FindMPI is to look up anew, that knowledge is dropped.
if(DEFINED NEVI_MPI_FOUND_WRAPPER AND (NOT "${MPI_C_COMPILER}" STREQUAL NEVI_MPI_FOUND_WRAPPER
                                       OR NOT IS_ABSOLUTE "${MPI_C_COMPILER}"))
  foreach(_nevi_name IN LISTS MPI_C_LIB_NAMES)
    unset(MPI_${_nevi_name}_LIBRARY CACHE)
  endforeach()
  foreach(_nevi_setting IN ITEMS LIB_NAMES HEADER_DIR COMPILER_INCLUDE_DIRS ADDITIONAL_INCLUDE_DIRS
                                 COMPILE_OPTIONS COMPILE_DEFINITIONS LINK_FLAGS)
    unset(MPI_C_${_nevi_setting} CACHE)
  endforeach()
  unset(MPIEXEC_EXECUTABLE CACHE)
endif()

find_package(MPI COMPONENTS C)
if(NOT MPI_C_FOUND)
  if(MPI_C_COMPILER)
    set(_nevi_where " through MPI_C_COMPILER=${MPI_C_COMPILER}: it is not an MPI compiler wrapper (such as mpicc), or the MPI it names does not compile and link a C program")
  else()
    set(_nevi_where ": there is no mpicc on PATH, and MPI_HOME names no MPI installation")
  endif()
  message(FATAL_ERROR
    "No MPI library for C was found${_nevi_where}. Name the wrapper of an MPI installation with "
    "-DMPI_C_COMPILER=/path/to/mpicc, or the installation with -DMPI_HOME=DIR.")
endif()
set(NEVI_MPI_FOUND_WRAPPER "${MPI_C_COMPILER}" CACHE INTERNAL "")
if(_nevi_choose)
  set(NEVI_MPI_CHOSEN_WRAPPER "${MPI_C_COMPILER}" CACHE INTERNAL "")
  set(NEVI_MPI_CHOSEN_FOR "${_nevi_request}" CACHE INTERNAL "")
endif()

# _nevi_try_mpi_functions(RESULT FUNCTION...): whether a program that takes
# the address of each FUNCTION compiles and links against the MPI found.
function(_nevi_try_mpi_functions result)
  list(TRANSFORM ARGN PREPEND "  (nevi_function)&" OUTPUT_VARIABLE entries)
  list(JOIN entries ",\n" entries)
  try_compile(linked
    SOURCE_FROM_CONTENT nevi_mpit.c
      "#include <mpi.h>\ntypedef void (*nevi_function)(void);\nnevi_function nevi_functions[] = {\n${entries}\n};\nint main(void) { return nevi_functions[0] == 0; }\n"
    LINK_LIBRARIES MPI::MPI_C
    NO_CACHE)
  set(${result} ${linked} PARENT_SCOPE)
endfunction()

# _nevi_try_mpi_macro(RESULT MACRO): whether the MPI header defines MACRO.
function(_nevi_try_mpi_macro result macro)
  try_compile(defined
    SOURCE_FROM_CONTENT nevi_mpi_kind.c
      "#include <mpi.h>\n#ifndef ${macro}\n#error ${macro}\n#endif\nint main(void) { return 0; }\n"
    LINK_LIBRARIES MPI::MPI_C
    NO_CACHE)
  set(${result} ${defined} PARENT_SCOPE)
endfunction()

# Checked once for each library found: every tool-interface function must
# compile and link, and the header tells which MPI it is.
set(_nevi_key "${MPI_C_COMPILER}|${MPI_C_INCLUDE_DIRS}|${MPI_C_LIBRARIES}|${CMAKE_C_COMPILER}")
# A build directory made before a check existed runs the checks again, so
# that no later check is taken as failed.
if(NOT "${NEVI_MPI_CHECKED}" STREQUAL _nevi_key OR NOT DEFINED NEVI_MPI_HAS_EVENTS)
  _nevi_try_mpi_functions(_nevi_has_mpit ${NEVI_MPIT_FUNCTIONS})
  if(NOT _nevi_has_mpit)
    set(_nevi_missing "")
    foreach(_nevi_function IN LISTS NEVI_MPIT_FUNCTIONS)
      _nevi_try_mpi_functions(_nevi_has_function ${_nevi_function})
      if(NOT _nevi_has_function)
        list(APPEND _nevi_missing ${_nevi_function})
      endif()
    endforeach()
    list(JOIN _nevi_missing ", " _nevi_missing)
    message(FATAL_ERROR
      "The MPI library found through ${MPI_C_COMPILER} lacks functions of the MPI tool "
      "information interface (MPI 3.1) that nevi_info calls: ${_nevi_missing}. Name an MPI 3.1 "
      "or later with -DMPI_C_COMPILER=/path/to/mpicc or -DMPI_HOME=DIR.")
  endif()

  _nevi_try_mpi_macro(_nevi_is_mpich MPICH_VERSION)
  _nevi_try_mpi_macro(_nevi_is_openmpi OMPI_MAJOR_VERSION)
  if(_nevi_is_mpich)
    set(NEVI_MPI_KIND mpich CACHE INTERNAL "")
  elseif(_nevi_is_openmpi)
    set(NEVI_MPI_KIND openmpi CACHE INTERNAL "")
  else()
    set(NEVI_MPI_KIND other CACHE INTERNAL "")
  endif()
  # Event types and their sources came with MPI 4.0: the program reads them
  # where the header declares the calls and the library links them, and
  # says otherwise that the library has none.
  _nevi_try_mpi_functions(_nevi_has_events ${NEVI_MPIT_EVENT_FUNCTIONS})
  set(NEVI_MPI_HAS_EVENTS ${_nevi_has_events} CACHE INTERNAL "")
  set(NEVI_MPI_CHECKED "${_nevi_key}" CACHE INTERNAL "")
endif()
message(STATUS "MPI (${NEVI_MPI_KIND}): ${MPI_C_LIBRARIES} through ${MPI_C_COMPILER}")
if(NOT NEVI_MPI_HAS_EVENTS)
  message(STATUS "MPI: no event calls (MPI 4.0); -events will say the library has none")
endif()

add_library(nevi_mpi_headers INTERFACE)
target_include_directories(nevi_mpi_headers SYSTEM INTERFACE ${MPI_C_INCLUDE_DIRS})
# The C interface is all this program uses; the libraries' C++ bindings
# would only add warnings and link dependencies.
target_compile_definitions(nevi_mpi_headers INTERFACE ${MPI_C_COMPILE_DEFINITIONS}
  OMPI_SKIP_MPICXX=1 MPICH_SKIP_MPICXX=1 MPI_NO_CPPBIND=1)
if(NEVI_MPI_HAS_EVENTS)
  target_compile_definitions(nevi_mpi_headers INTERFACE NEVI_HAVE_EVENTS=1)
endif()
