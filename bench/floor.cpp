// The floors for nevi_info's timings: the tool-interface calls that each
// view cannot do without, and nothing else. They print nothing, so no view
// on the same library can finish sooner or use less memory; the benchmark
// measures nevi_info against them.
//
//   nevi_floor                      opens the interface, reads every variable,
//                                   closes it, prints nothing
//   nevi_floor --values             the same, and reads the value of every
//                                   variable bound to no object
//   nevi_floor --json               what --values does, one walk of the
//                                   categories with their member lists, and
//                                   the library's version text
//   nevi_floor --largest-category   prints the name of the category with the
//                                   most control variables (the first such)
//   nevi_floor --pvars              reads every performance variable with the
//                                   items of its enumeration
//   nevi_floor --events             reads every event type with the items of
//                                   its enumeration, and every source (none
//                                   where the library has no event calls)
//   nevi_floor --job                what --values does between MPI_Init and
//                                   MPI_Finalize, in every process of a job:
//                                   the floor of -ranks under a launcher
//   nevi_floor --init               only MPI_Init and MPI_Finalize, as a single
//                                   process: the floor of the trial with which
//                                   -check asks MPI_Init about a setting
//
// It speaks to the library directly instead of going through nevi_info's own
// layer, so that the floor does not inherit that layer's costs.

#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int NAME_BUFFER_SIZE = 256;
constexpr int DESCRIPTION_BUFFER_SIZE = 2048;
// No control variable's element is wider than a long double or a pair of
// doubles, whatever datatype a library chooses for it.
constexpr size_t WIDEST_ELEMENT_SIZE = 16;

enum class Floor {
  LISTING,
  VALUES,
  JSON,
  LARGEST_CATEGORY,
  PERFORMANCE_VARIABLES,
  EVENTS,
  JOB,
  INIT
};

// An event type has at most this many elements, as the program reads them.
constexpr int MAX_EVENT_ELEMENTS = 256;

/// Memory reused from one variable or category to the next, so that the
/// floor pays for one allocation per size reached, not one per entry.
struct Buffer {
  void* data = nullptr;
  size_t size = 0;
};

/// Makes `buffer` at least `size` bytes long; false when memory runs out.
bool reserve(Buffer* buffer, size_t size) {
  if (size <= buffer->size) return true;
  void* grown = std::realloc(buffer->data, size);
  if (grown == nullptr) return false;
  buffer->data = grown;
  buffer->size = size;
  return true;
}

// MPI_Type_size may not be called before MPI_Init, which neither the floor
// nor the program calls, so the sizes come from the C types themselves.
size_t elementSize(MPI_Datatype datatype) {
  if (datatype == MPI_CHAR) return sizeof(char);
  if (datatype == MPI_INT) return sizeof(int);
  if (datatype == MPI_UNSIGNED) return sizeof(unsigned);
  if (datatype == MPI_UNSIGNED_LONG) return sizeof(unsigned long);
  if (datatype == MPI_UNSIGNED_LONG_LONG) return sizeof(unsigned long long);
  if (datatype == MPI_COUNT) return sizeof(MPI_Count);
  if (datatype == MPI_DOUBLE) return sizeof(double);
  return WIDEST_ELEMENT_SIZE;
}

// The calls that reading one value takes: a handle, the read into room for
// as many elements as the handle declares, and the handle's release.
int readValue(int index, MPI_Datatype datatype, Buffer* value) {
  MPI_T_cvar_handle handle = MPI_T_CVAR_HANDLE_NULL;
  int count = 0;
  if (const int rc = MPI_T_cvar_handle_alloc(index, nullptr, &handle, &count); rc != MPI_SUCCESS) {
    return rc;
  }
  const size_t elements = count > 0 ? static_cast<size_t>(count) : 1;
  const int rc = reserve(value, elements * elementSize(datatype))
                     ? MPI_T_cvar_read(handle, value->data)
                     : MPI_ERR_NO_MEM;
  const int freed = MPI_T_cvar_handle_free(&handle);
  return rc != MPI_SUCCESS ? rc : freed;
}

// The same buffers and arguments that a listing hands to the library for
// every variable; with `readValues`, also the value of every variable that
// can be read without an object.
int readEveryVariable(bool readValues, bool withdrawnAllowed = false) {
  int count = 0;
  if (const int rc = MPI_T_cvar_get_num(&count); rc != MPI_SUCCESS) return rc;
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  Buffer value;
  int rc = MPI_SUCCESS;
  for (int index = 0; index < count && rc == MPI_SUCCESS; ++index) {
    int nameLen = NAME_BUFFER_SIZE;
    int descLen = DESCRIPTION_BUFFER_SIZE;
    int verbosity = 0;
    int binding = 0;
    int scope = 0;
    MPI_Datatype datatype = MPI_DATATYPE_NULL;
    rc = MPI_T_cvar_get_info(index, name, &nameLen, &verbosity, &datatype, nullptr, description,
                             &descLen, &binding, &scope);
    // After MPI_Init Open MPI answers so for the variables of the components
    // it closed: they are withdrawn, and passed over.
    if (rc == MPI_T_ERR_INVALID_INDEX && withdrawnAllowed) {
      rc = MPI_SUCCESS;
      continue;
    }
    if (rc == MPI_SUCCESS && readValues && binding == MPI_T_BIND_NO_OBJECT) {
      rc = readValue(index, datatype, &value);
      if (rc == MPI_T_ERR_INVALID_INDEX && withdrawnAllowed) rc = MPI_SUCCESS;
    }
  }
  std::free(value.data);
  return rc;
}

// Every category with the indices of its control variables, as a document
// that lists the categories needs them.
int readEveryCategory() {
  int count = 0;
  if (const int rc = MPI_T_category_get_num(&count); rc != MPI_SUCCESS) return rc;
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  Buffer indices;
  int rc = MPI_SUCCESS;
  for (int index = 0; index < count && rc == MPI_SUCCESS; ++index) {
    int nameLen = NAME_BUFFER_SIZE;
    int descLen = DESCRIPTION_BUFFER_SIZE;
    int members = 0;
    int performanceVariables = 0;
    int subcategories = 0;
    rc = MPI_T_category_get_info(index, name, &nameLen, description, &descLen, &members,
                                 &performanceVariables, &subcategories);
    if (rc != MPI_SUCCESS) break;
    const size_t room = members > 0 ? static_cast<size_t>(members) : 1;
    rc = reserve(&indices, room * sizeof(int))
             ? MPI_T_category_get_cvars(index, members, static_cast<int*>(indices.data))
             : MPI_ERR_NO_MEM;
  }
  std::free(indices.data);
  return rc;
}

int readDocument() {
  char version[MPI_MAX_LIBRARY_VERSION_STRING];
  int versionLen = 0;
  if (const int rc = MPI_Get_library_version(version, &versionLen); rc != MPI_SUCCESS) return rc;
  if (const int rc = readEveryVariable(true); rc != MPI_SUCCESS) return rc;
  return readEveryCategory();
}

// The items of an enumeration, as a view that lists them asks for them.
int readEnumeration(MPI_T_enum enumtype) {
  if (enumtype == MPI_T_ENUM_NULL) return MPI_SUCCESS;
  char name[NAME_BUFFER_SIZE];
  int nameLen = NAME_BUFFER_SIZE;
  int items = 0;
  if (const int rc = MPI_T_enum_get_info(enumtype, &items, name, &nameLen); rc != MPI_SUCCESS) {
    return rc;
  }
  for (int item = 0; item < items; ++item) {
    int value = 0;
    nameLen = NAME_BUFFER_SIZE;
    if (const int rc = MPI_T_enum_get_item(enumtype, item, &value, name, &nameLen);
        rc != MPI_SUCCESS) {
      return rc;
    }
  }
  return MPI_SUCCESS;
}

int readEveryPerformanceVariable() {
  int count = 0;
  if (const int rc = MPI_T_pvar_get_num(&count); rc != MPI_SUCCESS) return rc;
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  int rc = MPI_SUCCESS;
  for (int index = 0; index < count && rc == MPI_SUCCESS; ++index) {
    int nameLen = NAME_BUFFER_SIZE;
    int descLen = DESCRIPTION_BUFFER_SIZE;
    int verbosity = 0;
    int varClass = 0;
    int binding = 0;
    int readonly = 0;
    int continuous = 0;
    int atomic = 0;
    MPI_Datatype datatype = MPI_DATATYPE_NULL;
    MPI_T_enum enumtype = MPI_T_ENUM_NULL;
    rc = MPI_T_pvar_get_info(index, name, &nameLen, &verbosity, &varClass, &datatype, &enumtype,
                             description, &descLen, &binding, &readonly, &continuous, &atomic);
    if (rc == MPI_SUCCESS) rc = readEnumeration(enumtype);
  }
  return rc;
}

#if defined(NEVI_HAVE_EVENTS)

int releaseInfo(MPI_Info* info) {
  return *info == MPI_INFO_NULL ? MPI_SUCCESS : MPI_Info_free(info);
}

int readEveryEvent() {
  int count = 0;
  if (const int rc = MPI_T_event_get_num(&count); rc != MPI_SUCCESS) return rc;
  int sources = 0;
  if (const int rc = MPI_T_source_get_num(&sources); rc != MPI_SUCCESS) return rc;
  char name[NAME_BUFFER_SIZE];
  char description[DESCRIPTION_BUFFER_SIZE];
  static MPI_Datatype datatypes[MAX_EVENT_ELEMENTS];
  static MPI_Aint displacements[MAX_EVENT_ELEMENTS];
  int rc = MPI_SUCCESS;
  for (int index = 0; index < count && rc == MPI_SUCCESS; ++index) {
    int nameLen = NAME_BUFFER_SIZE;
    int descLen = DESCRIPTION_BUFFER_SIZE;
    int verbosity = 0;
    int binding = 0;
    int elements = MAX_EVENT_ELEMENTS;
    MPI_T_enum enumtype = MPI_T_ENUM_NULL;
    MPI_Info info = MPI_INFO_NULL;
    rc = MPI_T_event_get_info(index, name, &nameLen, &verbosity, datatypes, displacements,
                              &elements, &enumtype, &info, description, &descLen, &binding);
    if (rc == MPI_SUCCESS) rc = releaseInfo(&info);
    if (rc == MPI_SUCCESS) rc = readEnumeration(enumtype);
  }
  for (int index = 0; index < sources && rc == MPI_SUCCESS; ++index) {
    int nameLen = NAME_BUFFER_SIZE;
    int descLen = DESCRIPTION_BUFFER_SIZE;
    MPI_T_source_order ordering = MPI_T_SOURCE_ORDERED;
    MPI_Count ticks = 0;
    MPI_Count maxTicks = 0;
    MPI_Info info = MPI_INFO_NULL;
    rc = MPI_T_source_get_info(index, name, &nameLen, description, &descLen, &ordering, &ticks,
                               &maxTicks, &info);
    if (rc == MPI_SUCCESS) rc = releaseInfo(&info);
  }
  return rc;
}

#else

// A library without the event calls: the program asks the standard's
// version instead.
int readEveryEvent() {
  int major = 0;
  int minor = 0;
  return MPI_Get_version(&major, &minor);
}

#endif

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

/// The floor named on the command line; false when the line names none.
bool parseFloor(int argc, char** argv, Floor* floor) {
  if (argc == 1) {
    *floor = Floor::LISTING;
    return true;
  }
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--values") == 0) {
    *floor = Floor::VALUES;
  } else if (std::strcmp(argv[1], "--json") == 0) {
    *floor = Floor::JSON;
  } else if (std::strcmp(argv[1], "--largest-category") == 0) {
    *floor = Floor::LARGEST_CATEGORY;
  } else if (std::strcmp(argv[1], "--pvars") == 0) {
    *floor = Floor::PERFORMANCE_VARIABLES;
  } else if (std::strcmp(argv[1], "--events") == 0) {
    *floor = Floor::EVENTS;
  } else if (std::strcmp(argv[1], "--job") == 0) {
    *floor = Floor::JOB;
  } else if (std::strcmp(argv[1], "--init") == 0) {
    *floor = Floor::INIT;
  } else {
    return false;
  }
  return true;
}

int runFloor(Floor floor) {
  switch (floor) {
    case Floor::LISTING:
      return readEveryVariable(false);
    case Floor::VALUES:
      return readEveryVariable(true);
    case Floor::JOB:
      return readEveryVariable(true, true);
    case Floor::JSON:
      return readDocument();
    case Floor::LARGEST_CATEGORY:
      return printLargestCategory();
    case Floor::PERFORMANCE_VARIABLES:
      return readEveryPerformanceVariable();
    case Floor::EVENTS:
      return readEveryEvent();
    case Floor::INIT:
      break;
  }
  return MPI_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  Floor floor = Floor::LISTING;
  if (!parseFloor(argc, argv, &floor)) {
    std::fputs(
        "Usage: nevi_floor [--values|--json|--largest-category|--pvars|--events|--job|--init]\n",
        stderr);
    return 2;
  }
  if (floor == Floor::INIT) {
    const int rc = MPI_Init(nullptr, nullptr);
    if (rc != MPI_SUCCESS) {
      std::fprintf(stderr, "nevi_floor: MPI_Init answered %d\n", rc);
      return 1;
    }
    return MPI_Finalize() == MPI_SUCCESS ? 0 : 1;
  }
  int provided = 0;
  if (floor == Floor::JOB) MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SINGLE, &provided);
  MPI_T_init_thread(MPI_THREAD_SINGLE, &provided);
  const int rc = runFloor(floor);
  MPI_T_finalize();
  if (floor == Floor::JOB) MPI_Finalize();
  if (rc != MPI_SUCCESS) std::fprintf(stderr, "nevi_floor: the library answered %d\n", rc);
  return rc == MPI_SUCCESS ? 0 : 1;
}
