#include "nevi_info/model/variables/datatypes.h"

#include <cstring>

#include "nevi_info/library/mpit/mpit.h"

namespace {

struct NamedDatatype {
  MPI_Datatype datatype;
  const char* text;
};

// The constant's name comes from the header by stringification, which only
// a macro can do; `text` is a string literal joined to that name.
// NOLINTBEGIN(cppcoreguidelines-macro-usage, bugprone-macro-parentheses)
#define NEVI_DATATYPE(constant, text) \
  { constant, text #constant }
// NOLINTEND(cppcoreguidelines-macro-usage, bugprone-macro-parentheses)

// The datatypes a control variable may have, with the texts users see.
// Handles are compared with the header's constants, whatever their values.
// clang-format off
const NamedDatatype VARIABLE_DATATYPES[] = {
    NEVI_DATATYPE(MPI_INT, ""),
    NEVI_DATATYPE(MPI_UNSIGNED, ""),
    NEVI_DATATYPE(MPI_UNSIGNED_LONG, ""),
    NEVI_DATATYPE(MPI_UNSIGNED_LONG_LONG, ""),
    NEVI_DATATYPE(MPI_COUNT, ""),
    NEVI_DATATYPE(MPI_CHAR, ""),
    NEVI_DATATYPE(MPI_DOUBLE, ""),
    {MPI_DATATYPE_NULL, "Invalid MPI datatype:NULL"},
};
// clang-format on

// Other predefined datatypes are named from the header rather than by asking
// the library: both libraries end the process when MPI_Type_get_name is
// called before MPI_Init, which this program never calls, and the standard
// gives a predefined datatype its constant's name anyway.
const NamedDatatype OTHER_PREDEFINED_DATATYPES[] = {
    NEVI_DATATYPE(MPI_C_BOOL, "Invalid:"),
    NEVI_DATATYPE(MPI_SIGNED_CHAR, "Invalid:"),
    NEVI_DATATYPE(MPI_UNSIGNED_CHAR, "Invalid:"),
    NEVI_DATATYPE(MPI_BYTE, "Invalid:"),
    NEVI_DATATYPE(MPI_WCHAR, "Invalid:"),
    NEVI_DATATYPE(MPI_SHORT, "Invalid:"),
    NEVI_DATATYPE(MPI_UNSIGNED_SHORT, "Invalid:"),
    NEVI_DATATYPE(MPI_LONG, "Invalid:"),
    NEVI_DATATYPE(MPI_LONG_LONG_INT, "Invalid:"),
    NEVI_DATATYPE(MPI_FLOAT, "Invalid:"),
    NEVI_DATATYPE(MPI_LONG_DOUBLE, "Invalid:"),
    NEVI_DATATYPE(MPI_INT8_T, "Invalid:"),
    NEVI_DATATYPE(MPI_INT16_T, "Invalid:"),
    NEVI_DATATYPE(MPI_INT32_T, "Invalid:"),
    NEVI_DATATYPE(MPI_INT64_T, "Invalid:"),
    NEVI_DATATYPE(MPI_UINT8_T, "Invalid:"),
    NEVI_DATATYPE(MPI_UINT16_T, "Invalid:"),
    NEVI_DATATYPE(MPI_UINT32_T, "Invalid:"),
    NEVI_DATATYPE(MPI_UINT64_T, "Invalid:"),
    NEVI_DATATYPE(MPI_AINT, "Invalid:"),
    NEVI_DATATYPE(MPI_OFFSET, "Invalid:"),
    NEVI_DATATYPE(MPI_C_FLOAT_COMPLEX, "Invalid:"),
    NEVI_DATATYPE(MPI_C_DOUBLE_COMPLEX, "Invalid:"),
    NEVI_DATATYPE(MPI_C_LONG_DOUBLE_COMPLEX, "Invalid:"),
    NEVI_DATATYPE(MPI_PACKED, "Invalid:"),
};

#undef NEVI_DATATYPE

template <size_t N>
const char* find(const NamedDatatype (&table)[N], MPI_Datatype datatype) {
  for (const NamedDatatype& entry : table) {
    if (entry.datatype == datatype) return entry.text;
  }
  return nullptr;
}

constexpr char INVALID_PREFIX[] = "Invalid:";
constexpr size_t PREFIX_LENGTH = sizeof(INVALID_PREFIX) - 1;

}  // namespace

const char* datatypeName(MPI_Datatype datatype, char (&buffer)[DATATYPE_NAME_SIZE]) {
  if (const char* text = find(VARIABLE_DATATYPES, datatype)) return text;
  if (const char* text = find(OTHER_PREDEFINED_DATATYPES, datatype)) return text;

  // Only a handle that is no predefined datatype reaches the library.
  static_assert(PREFIX_LENGTH + MPI_MAX_OBJECT_NAME <= DATATYPE_NAME_SIZE);
  std::memcpy(buffer, INVALID_PREFIX, PREFIX_LENGTH);
  if (libraryDatatypeName(datatype, buffer + PREFIX_LENGTH) != 0) return buffer;
  return "Invalid: Unknown datatype name";
}
