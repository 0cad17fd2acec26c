// The floor for nevi_info's timings: the tool-interface calls that listing
// the variables cannot do without, and nothing else. It prints nothing, so
// no listing on the same library can finish sooner or use less memory; the
// benchmark measures nevi_info against it.
//
//   nevi_floor                      opens the interface, reads every variable,
//                                   closes it, prints nothing
//   nevi_floor --largest-category   prints the name of the category with the
//                                   most control variables (the first such)
//
// It speaks to the library directly instead of going through nevi_info's own
// layer, so that the floor does not inherit that layer's costs.

#include <mpi.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int NAME_BUFFER_SIZE = 256;
constexpr int DESCRIPTION_BUFFER_SIZE = 2048;

// The same buffers and arguments that a listing hands to the library for
// every variable.
int readEveryVariable() {
  int count = 0;
  if (const int rc = MPI_T_cvar_get_num(&count); rc != MPI_SUCCESS) return rc;
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  for (int index = 0; index < count; ++index) {
    int nameLen = NAME_BUFFER_SIZE;
    int descLen = DESCRIPTION_BUFFER_SIZE;
    int verbosity = 0;
    int binding = 0;
    int scope = 0;
    MPI_Datatype datatype = MPI_DATATYPE_NULL;
    const int rc = MPI_T_cvar_get_info(index, name, &nameLen, &verbosity, &datatype, nullptr,
                                       description, &descLen, &binding, &scope);
    if (rc != MPI_SUCCESS) return rc;
  }
  return MPI_SUCCESS;
}

// The benchmark times "-c NAME" on the category whose view prints the most
// variables, which is the heaviest category view the library allows.
int printLargestCategory() {
  int count = 0;
  if (const int rc = MPI_T_category_get_num(&count); rc != MPI_SUCCESS) return rc;
  char best[NAME_BUFFER_SIZE] = "";
  int bestMembers = -1;
  for (int index = 0; index < count; ++index) {
    char name[NAME_BUFFER_SIZE];
    char description[DESCRIPTION_BUFFER_SIZE];
    int nameLen = NAME_BUFFER_SIZE;
    int descLen = DESCRIPTION_BUFFER_SIZE;
    int members = 0;
    int performanceVariables = 0;
    int subcategories = 0;
    const int rc = MPI_T_category_get_info(index, name, &nameLen, description, &descLen, &members,
                                           &performanceVariables, &subcategories);
    if (rc != MPI_SUCCESS) return rc;
    if (members > bestMembers) {
      bestMembers = members;
      std::snprintf(best, sizeof best, "%s", name);
    }
  }
  if (bestMembers < 0) {
    std::fputs("nevi_floor: the library declares no category\n", stderr);
    return 1;
  }
  std::printf("%s\n", best);
  return MPI_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const bool largestCategory = argc == 2 && std::strcmp(argv[1], "--largest-category") == 0;
  if (argc > 1 && !largestCategory) {
    std::fputs("Usage: nevi_floor [--largest-category]\n", stderr);
    return 2;
  }
  int provided = 0;
  MPI_T_init_thread(MPI_THREAD_SINGLE, &provided);
  const int rc = largestCategory ? printLargestCategory() : readEveryVariable();
  MPI_T_finalize();
  if (rc != MPI_SUCCESS) std::fprintf(stderr, "nevi_floor: the library answered %d\n", rc);
  return rc == MPI_SUCCESS ? 0 : 1;
}
