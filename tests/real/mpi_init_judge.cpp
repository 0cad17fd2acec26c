// The judge of the real-library tests: initialises MPI for real, as a job
// would, and prints every control variable's value, one "NAME = VALUE" line
// each in the program's -values format. The exit status is not 0 when
// MPI_Init fails (most libraries abort the process themselves), so whether a
// setting lets a job start, and what it changed, come from the library's own
// MPI_Init and not from anything the program under test concluded. It shares
// no code with the program.
#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A sanitizer build checks the program, not this instrument: MPI_Init leaves
// memory behind in modules it loads and unloads again, which no suppression
// can name once the module is gone. Only a leak check looks at this symbol.
extern "C" __attribute__((used, visibility("default"))) int __lsan_is_turned_off() { return 1; }

namespace {

// The shortest %g text that reads back as the same number (as a float when
// the variable holds one).
std::string realText(double number, bool asFloat) {
  char text[64] = "";
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, number);
    const double back = std::strtod(text, nullptr);
    if (asFloat ? static_cast<float>(back) == static_cast<float>(number) : back == number) break;
  }
  return text;
}

std::string itemName(MPI_T_enum enumtype, long long number) {
  int items = 0;
  char name[256] = "";
  int nameLen = sizeof name;
  if (MPI_T_enum_get_info(enumtype, &items, name, &nameLen) != MPI_SUCCESS) return "";
  for (int item = 0; item < items; ++item) {
    int value = 0;
    nameLen = sizeof name;
    if (MPI_T_enum_get_item(enumtype, item, &value, name, &nameLen) != MPI_SUCCESS) return "";
    if (value == number) return name;
  }
  return "";
}

// One element of a value in the -values format.
std::string elementText(MPI_Datatype datatype, const unsigned char* bytes) {
  const auto load = [bytes]<typename T>(T) {
    T v{};
    std::memcpy(&v, bytes, sizeof v);
    return v;
  };
  if (datatype == MPI_INT) return std::to_string(load(0));
  if (datatype == MPI_UNSIGNED) return std::to_string(load(0U));
  if (datatype == MPI_LONG) return std::to_string(load(0L));
  if (datatype == MPI_UNSIGNED_LONG) return std::to_string(load(0UL));
  if (datatype == MPI_LONG_LONG_INT || datatype == MPI_LONG_LONG) return std::to_string(load(0LL));
  if (datatype == MPI_UNSIGNED_LONG_LONG) return std::to_string(load(0ULL));
  if (datatype == MPI_COUNT) return std::to_string(load(MPI_Count{}));
  if (datatype == MPI_DOUBLE) return realText(load(0.0), false);
  if (datatype == MPI_FLOAT) return realText(load(0.0F), true);
  if (datatype == MPI_C_BOOL) return bytes[0] != 0 ? "true" : "false";
  return "(unknown datatype)";
}

std::string valueText(int index, MPI_Datatype datatype, MPI_T_enum enumtype) {
  MPI_T_cvar_handle handle = MPI_T_CVAR_HANDLE_NULL;
  int count = 0;
  if (MPI_T_cvar_handle_alloc(index, nullptr, &handle, &count) != MPI_SUCCESS) {
    return "(unreadable)";
  }
  // Room for the widest element, twice over, whatever the count.
  std::vector<unsigned char> bytes(static_cast<size_t>(count > 0 ? count : 1) * 16 + 1, 0);
  std::string text;
  if (MPI_T_cvar_read(handle, bytes.data()) != MPI_SUCCESS) {
    text = "(unreadable)";
  } else if (datatype == MPI_CHAR) {
    text = reinterpret_cast<const char*>(bytes.data());
  } else {
    int size = 0;
    MPI_Type_size(datatype, &size);
    for (int i = 0; i < count; ++i) {
      const unsigned char* element = bytes.data() + static_cast<size_t>(i) * size;
      std::string element_text = elementText(datatype, element);
      if (count == 1 && enumtype != MPI_T_ENUM_NULL &&
          (datatype == MPI_INT || datatype == MPI_UNSIGNED)) {
        int number = 0;
        std::memcpy(&number, element, sizeof number);
        const std::string name = itemName(enumtype, number);
        if (!name.empty()) element_text = name;
      }
      if (i > 0) text += ',';
      text += element_text;
    }
  }
  MPI_T_cvar_handle_free(&handle);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (MPI_Init(&argc, &argv) != MPI_SUCCESS) {
    std::fprintf(stderr, "MPI_Init failed\n");
    return 2;
  }
  int provided = 0;
  if (const int rc = MPI_T_init_thread(MPI_THREAD_SINGLE, &provided); rc != MPI_SUCCESS) {
    std::fprintf(stderr, "MPI_T_init_thread failed with error %d\n", rc);
    MPI_Finalize();
    return 3;
  }
  int variables = 0;
  MPI_T_cvar_get_num(&variables);
  for (int i = 0; i < variables; ++i) {
    char name[256] = "";
    int nameLen = sizeof name;
    int verbosity = 0;
    int binding = 0;
    int scope = 0;
    MPI_Datatype datatype = MPI_DATATYPE_NULL;
    MPI_T_enum enumtype = MPI_T_ENUM_NULL;
    if (MPI_T_cvar_get_info(i, name, &nameLen, &verbosity, &datatype, &enumtype, nullptr, nullptr,
                            &binding, &scope) != MPI_SUCCESS) {
      continue;
    }
    const std::string value =
        binding != MPI_T_BIND_NO_OBJECT ? "(per object)" : valueText(i, datatype, enumtype);
    std::printf("%s = %s\n", name, value.c_str());
  }
  MPI_T_finalize();
  std::fflush(stdout);
  return MPI_Finalize() == MPI_SUCCESS ? 0 : 4;
}
