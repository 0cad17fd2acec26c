// The application's calls that start and end MPI, wrapped through the
// profiling interface: the C calls reach the library as PMPI_ calls, and
// each Fortran entry point the next definition of its own name, since
// Open MPI's Fortran calls and MPICH's mpi_f08 ones reach PMPI_Init
// directly, past any C MPI_Init. An application's call may pass through
// several of them (MPICH's mpi_init_ calls MPI_Init): the recorder's hooks
// act once.

#include <dlfcn.h>
#include <mpi.h>

#include <cstdio>

#include "nevi_info/library/preload/world.h"

namespace {

using FortranStart = void (*)(MPI_Fint*);
using FortranStartThread = void (*)(MPI_Fint*, MPI_Fint*, MPI_Fint*);

// The library's definition of `name`, the one after the recorder's.
void* nextDefinition(const char* name) {
  void* next = dlsym(RTLD_NEXT, name);
  if (next == nullptr) std::fprintf(stderr, "nevi_info: record: %s is not in the library\n", name);
  return next;
}

// A Fortran error argument may be absent (mpi_f08's optional ierror).
void setError(MPI_Fint* ierror) {
  if (ierror != nullptr) *ierror = MPI_ERR_OTHER;
}

void startFortran(const char* name, MPI_Fint* ierror) {
  auto* next = reinterpret_cast<FortranStart>(nextDefinition(name));
  if (next == nullptr) return setError(ierror);
  next(ierror);
  recordAfterInit();
}

void startThreadFortran(const char* name, MPI_Fint* required, MPI_Fint* provided,
                        MPI_Fint* ierror) {
  auto* next = reinterpret_cast<FortranStartThread>(nextDefinition(name));
  if (next == nullptr) return setError(ierror);
  next(required, provided, ierror);
  recordAfterInit();
}

void finalizeFortran(const char* name, MPI_Fint* ierror) {
  recordBeforeFinalize();
  auto* next = reinterpret_cast<FortranStart>(nextDefinition(name));
  if (next == nullptr) return setError(ierror);
  next(ierror);
}

}  // namespace

extern "C" {

int MPI_Init(int* argc, char*** argv) {
  const int rc = PMPI_Init(argc, argv);
  if (rc == MPI_SUCCESS) recordAfterInit();
  return rc;
}

int MPI_Init_thread(int* argc, char*** argv, int required, int* provided) {
  const int rc = PMPI_Init_thread(argc, argv, required, provided);
  if (rc == MPI_SUCCESS) recordAfterInit();
  return rc;
}

int MPI_Finalize() {
  recordBeforeFinalize();
  return PMPI_Finalize();
}

// The spellings Fortran compilers give the entry points: lower case with
// one, two or no underscores, and upper case; and mpi_f08's.
// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier)
void mpi_init(MPI_Fint* ierror) { startFortran("mpi_init", ierror); }
void mpi_init_(MPI_Fint* ierror) { startFortran("mpi_init_", ierror); }
void mpi_init__(MPI_Fint* ierror) { startFortran("mpi_init__", ierror); }
void MPI_INIT(MPI_Fint* ierror) { startFortran("MPI_INIT", ierror); }
void mpi_init_f08_(MPI_Fint* ierror) { startFortran("mpi_init_f08_", ierror); }

void mpi_init_thread(MPI_Fint* required, MPI_Fint* provided, MPI_Fint* ierror) {
  startThreadFortran("mpi_init_thread", required, provided, ierror);
}
void mpi_init_thread_(MPI_Fint* required, MPI_Fint* provided, MPI_Fint* ierror) {
  startThreadFortran("mpi_init_thread_", required, provided, ierror);
}
void mpi_init_thread__(MPI_Fint* required, MPI_Fint* provided, MPI_Fint* ierror) {
  startThreadFortran("mpi_init_thread__", required, provided, ierror);
}
void MPI_INIT_THREAD(MPI_Fint* required, MPI_Fint* provided, MPI_Fint* ierror) {
  startThreadFortran("MPI_INIT_THREAD", required, provided, ierror);
}
void mpi_init_thread_f08_(MPI_Fint* required, MPI_Fint* provided, MPI_Fint* ierror) {
  startThreadFortran("mpi_init_thread_f08_", required, provided, ierror);
}

void mpi_finalize(MPI_Fint* ierror) { finalizeFortran("mpi_finalize", ierror); }
void mpi_finalize_(MPI_Fint* ierror) { finalizeFortran("mpi_finalize_", ierror); }
void mpi_finalize__(MPI_Fint* ierror) { finalizeFortran("mpi_finalize__", ierror); }
void MPI_FINALIZE(MPI_Fint* ierror) { finalizeFortran("MPI_FINALIZE", ierror); }
void mpi_finalize_f08_(MPI_Fint* ierror) { finalizeFortran("mpi_finalize_f08_", ierror); }
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)
}
