#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nevi_info/library/mpit/mpit.h"

namespace {

struct ElementType {
  MPI_Datatype datatype;
  ElementKind kind;
  int size;
};

// The datatypes a value can be read as, with the size of one element.
const ElementType ELEMENT_TYPES[] = {
    {MPI_INT, ElementKind::SIGNED, sizeof(int)},
    {MPI_UNSIGNED, ElementKind::UNSIGNED, sizeof(unsigned)},
    {MPI_LONG, ElementKind::SIGNED, sizeof(long)},
    {MPI_UNSIGNED_LONG, ElementKind::UNSIGNED, sizeof(unsigned long)},
    {MPI_LONG_LONG, ElementKind::SIGNED, sizeof(long long)},
    {MPI_UNSIGNED_LONG_LONG, ElementKind::UNSIGNED, sizeof(unsigned long long)},
    {MPI_COUNT, ElementKind::SIGNED, sizeof(MPI_Count)},
    {MPI_AINT, ElementKind::SIGNED, sizeof(MPI_Aint)},
    {MPI_OFFSET, ElementKind::SIGNED, sizeof(MPI_Offset)},
    {MPI_SHORT, ElementKind::SIGNED, sizeof(short)},
    {MPI_UNSIGNED_SHORT, ElementKind::UNSIGNED, sizeof(unsigned short)},
    {MPI_INT8_T, ElementKind::SIGNED, 1},
    {MPI_INT16_T, ElementKind::SIGNED, 2},
    {MPI_INT32_T, ElementKind::SIGNED, 4},
    {MPI_INT64_T, ElementKind::SIGNED, 8},
    {MPI_UINT8_T, ElementKind::UNSIGNED, 1},
    {MPI_UINT16_T, ElementKind::UNSIGNED, 2},
    {MPI_UINT32_T, ElementKind::UNSIGNED, 4},
    {MPI_UINT64_T, ElementKind::UNSIGNED, 8},
    {MPI_DOUBLE, ElementKind::REAL, sizeof(double)},
    {MPI_FLOAT, ElementKind::REAL, sizeof(float)},
    {MPI_C_BOOL, ElementKind::BOOLEAN, 1},
    {MPI_CHAR, ElementKind::TEXT, 1},
};

const ElementType* findElementType(MPI_Datatype datatype) {
  for (const ElementType& type : ELEMENT_TYPES) {
    if (type.datatype == datatype) return &type;
  }
  return nullptr;
}

long long signedElement(const unsigned char* bytes, int size) {
  switch (size) {
    case 1:
      return static_cast<signed char>(bytes[0]);
    case 2: {
      short v = 0;
      std::memcpy(&v, bytes, 2);
      return v;
    }
    case 4: {
      int v = 0;
      std::memcpy(&v, bytes, 4);
      return v;
    }
    default: {
      long long v = 0;
      std::memcpy(&v, bytes, 8);
      return v;
    }
  }
}

unsigned long long unsignedElement(const unsigned char* bytes, int size) {
  switch (size) {
    case 1:
      return bytes[0];
    case 2: {
      unsigned short v = 0;
      std::memcpy(&v, bytes, 2);
      return v;
    }
    case 4: {
      unsigned v = 0;
      std::memcpy(&v, bytes, 4);
      return v;
    }
    default: {
      unsigned long long v = 0;
      std::memcpy(&v, bytes, 8);
      return v;
    }
  }
}

double realElement(const unsigned char* bytes, int size) {
  if (size == sizeof(float)) {
    float v = 0;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  double v = 0;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

Failure failed(VariableValue* value, const Failure& failure) {
  value->state = ValueState::UNREADABLE;
  value->failure = failure;
  return failure;
}

Failure readFilled(MPI_T_cvar_handle handle, unsigned char* bytes, size_t room, int fill) {
  std::memset(bytes, fill, room);
  return checked("MPI_T_cvar_read", MPI_T_cvar_read(handle, bytes));
}

// A C boolean holds 0 or 1: any other byte is not a value the library holds
// (Open MPI 4.1.4 registers pml_ucx_multi_send_nb with a stack variable of
// the function that registers it, and copies whatever that place holds).
bool booleansHeld(const ElementType& type, const unsigned char* bytes, int count) {
  if (type.kind != ElementKind::BOOLEAN) return true;
  for (int i = 0; i < count; ++i) {
    if (bytes[static_cast<size_t>(i) * type.size] > 1) return false;
  }
  return true;
}

// A text read into zeroed room: an empty one is read again over a first
// byte that no text starts with, which only a library that writes nothing
// leaves in place.
Failure readText(MPI_T_cvar_handle handle, VariableValue* value, size_t room) {
  if (const int rc = MPI_T_cvar_read(handle, value->text); rc != MPI_SUCCESS) {
    return failed(value, callFailure("MPI_T_cvar_read", rc));
  }
  if (value->text[0] == '\0') {
    value->text[0] = static_cast<char>(0xff);
    if (const int rc = MPI_T_cvar_read(handle, value->text); rc != MPI_SUCCESS) {
      return failed(value, callFailure("MPI_T_cvar_read", rc));
    }
    if (value->text[0] == static_cast<char>(0xff)) {
      value->text[0] = '\0';
      value->state = ValueState::UNWRITTEN;
    }
  }
  value->text[room] = '\0';
  return Failure();
}

bool keptFill(const unsigned char* bytes, size_t size, unsigned char fill) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != fill) return false;
  }
  return true;
}

// Reads through an allocated handle into a buffer sized from the handle's
// count, then spreads the elements into the value. A number that leaves
// every byte of a zeroed buffer as it was is read again into bytes of all
// ones: one that follows the fill both times was never written by the
// library, and is marked so rather than taken for 0. A byte that differs
// from the fill was written, so a value read once is the library's own.
Failure readThroughHandle(MPI_T_cvar_handle handle, const ElementType& type, VariableValue* value,
                          size_t textRoom) {
  const int count = value->count;
  if (type.kind == ElementKind::TEXT) {
    // One byte more than the larger of the two, zeroed: the text ends
    // inside the buffer whatever the library wrote, and a library that
    // copies the whole text it holds past the count it declared still
    // writes inside it.
    const size_t room = std::max(static_cast<size_t>(count), textRoom);
    value->text = static_cast<char*>(std::calloc(room + 1, 1));
    if (value->text == nullptr) {
      Failure noMemory =
          makeFailure(FailureKind::NO_MEMORY, "the value's text", static_cast<long long>(room));
      noMemory.subject = "bytes";
      return failed(value, noMemory);
    }
    return readText(handle, value, room);
  }
  // Twice the room the count needs, so a library that writes a wider
  // element than its datatype says still writes inside this buffer.
  // Only the room the count needs (twice over) is filled: that is all that
  // is read back, whatever the library wrote.
  alignas(16) unsigned char bytes[MAX_VALUE_ELEMENTS * 8 * 2];
  const size_t held = static_cast<size_t>(count) * static_cast<size_t>(type.size);
  const size_t room = std::min(sizeof bytes, held * 2);
  if (const Failure failure = readFilled(handle, bytes, room, 0x00)) return failed(value, failure);
  bool unwritten = !booleansHeld(type, bytes, count);
  if (!unwritten && keptFill(bytes, held, 0x00)) {
    alignas(16) unsigned char again[MAX_VALUE_ELEMENTS * 8 * 2];
    if (const Failure failure = readFilled(handle, again, room, 0xff)) {
      return failed(value, failure);
    }
    unwritten = keptFill(again, held, 0xff);
  }
  if (unwritten) {
    value->state = ValueState::UNWRITTEN;
    return Failure();
  }
  for (int i = 0; i < count; ++i) {
    const unsigned char* element = bytes + static_cast<size_t>(i) * type.size;
    switch (type.kind) {
      case ElementKind::SIGNED:
        value->integers[i] = signedElement(element, type.size);
        break;
      case ElementKind::UNSIGNED:
        value->unsignedIntegers[i] = unsignedElement(element, type.size);
        break;
      case ElementKind::REAL:
        value->reals[i] = realElement(element, type.size);
        break;
      default:
        value->booleans[i] = element[0];
        break;
    }
  }
  return Failure();
}

}  // namespace

VariableValue::~VariableValue() { std::free(text); }

ElementKind elementKind(MPI_Datatype datatype) {
  const ElementType* type = findElementType(datatype);
  return type != nullptr ? type->kind : ElementKind::UNKNOWN;
}

Failure readVariableValue(int index, const VariableInfo& info, VariableValue* value,
                          size_t textRoom) {
  std::free(value->text);
  value->text = nullptr;
  value->state = ValueState::NOT_READ;
  value->kind = ElementKind::UNKNOWN;
  value->count = 0;
  value->failure = Failure();
  if (info.binding != MPI_T_BIND_NO_OBJECT) {
    value->state = ValueState::PER_OBJECT;
    return Failure();
  }
  const ElementType* type = findElementType(info.datatype);
  if (type == nullptr) {
    value->state = ValueState::UNKNOWN_TYPE;
    return Failure();
  }
  value->kind = type->kind;
  MPI_T_cvar_handle handle = MPI_T_CVAR_HANDLE_NULL;
  int count = 0;
  if (const int rc = MPI_T_cvar_handle_alloc(index, nullptr, &handle, &count); rc != MPI_SUCCESS) {
    return failed(value, callFailure("MPI_T_cvar_handle_alloc", rc));
  }
  value->count = count;
  const int limit = type->kind == ElementKind::TEXT ? MAX_TEXT_VALUE_SIZE : MAX_VALUE_ELEMENTS;
  if (count < 1 || count > limit) {
    value->state = ValueState::IMPOSSIBLE;
    value->failure = impossibleCount("MPI_T_cvar_handle_alloc", "count", count);
  } else if (!readThroughHandle(handle, *type, value, textRoom) &&
             value->state != ValueState::UNWRITTEN) {
    value->state = ValueState::READ;
  }
  if (const int freed = MPI_T_cvar_handle_free(&handle); freed != MPI_SUCCESS && !value->failure) {
    (void)failed(value, callFailure("MPI_T_cvar_handle_free", freed));
  }
  return value->failure;
}
