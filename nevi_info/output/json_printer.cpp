#include "nevi_info/output/json_printer.h"

#include <cstdlib>
#include <cstring>

#include "nevi_info/json/json.h"
#include "nevi_info/markup/tags.h"
#include "nevi_info/variables/datatypes.h"

namespace {

struct NamedConstant {
  int value;
  const char* name;
};

#define NEVI_CONSTANT(prefix, name) \
  { prefix##name, #name }

const NamedConstant VERBOSITIES[] = {
    NEVI_CONSTANT(MPI_T_VERBOSITY_, USER_BASIC),   NEVI_CONSTANT(MPI_T_VERBOSITY_, USER_DETAIL),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, USER_ALL),     NEVI_CONSTANT(MPI_T_VERBOSITY_, TUNER_BASIC),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, TUNER_DETAIL), NEVI_CONSTANT(MPI_T_VERBOSITY_, TUNER_ALL),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, MPIDEV_BASIC), NEVI_CONSTANT(MPI_T_VERBOSITY_, MPIDEV_DETAIL),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, MPIDEV_ALL),
};

const NamedConstant BINDINGS[] = {
    NEVI_CONSTANT(MPI_T_BIND_, NO_OBJECT),    NEVI_CONSTANT(MPI_T_BIND_, MPI_COMM),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_DATATYPE), NEVI_CONSTANT(MPI_T_BIND_, MPI_ERRHANDLER),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_FILE),     NEVI_CONSTANT(MPI_T_BIND_, MPI_GROUP),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_OP),       NEVI_CONSTANT(MPI_T_BIND_, MPI_REQUEST),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_WIN),      NEVI_CONSTANT(MPI_T_BIND_, MPI_MESSAGE),
    NEVI_CONSTANT(MPI_T_BIND_, MPI_INFO),
};

const NamedConstant SCOPES[] = {
    NEVI_CONSTANT(MPI_T_SCOPE_, CONSTANT), NEVI_CONSTANT(MPI_T_SCOPE_, READONLY),
    NEVI_CONSTANT(MPI_T_SCOPE_, LOCAL),    NEVI_CONSTANT(MPI_T_SCOPE_, GROUP),
    NEVI_CONSTANT(MPI_T_SCOPE_, GROUP_EQ), NEVI_CONSTANT(MPI_T_SCOPE_, ALL),
    NEVI_CONSTANT(MPI_T_SCOPE_, ALL_EQ),
};

#undef NEVI_CONSTANT

// A constant's name without its MPI_T_ prefix; a value no constant has is
// written as its number, so nothing the library said is lost.
template <size_t N>
json_object* constantName(const NamedConstant (&table)[N], int value) {
  for (const NamedConstant& entry : table) {
    if (entry.value == value) return json_object_new_string(entry.name);
  }
  char number[16];
  std::snprintf(number, sizeof number, "%d", value);
  return json_object_new_string(number);
}

const char* levelName(Level level) {
  if (level >= LEVEL_HIDDEN) return "hidden";
  if (level >= LEVEL_EXPERT) return "expert";
  return "basic";
}

json_object* textOf(void (*print)(std::FILE*, const VariableRecord&), const VariableRecord& r) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) return nullptr;
  print(stream, r);
  std::fclose(stream);
  json_object* result = jsonText(text);
  std::free(text);
  return result;
}

json_object* element(const VariableRecord& record, int i) {
  const VariableValue& value = record.value;
  switch (elementKind(record.info.datatype)) {
    case ElementKind::SIGNED:
      return json_object_new_int64(value.integers[i]);
    case ElementKind::UNSIGNED:
      return json_object_new_uint64(value.unsignedIntegers[i]);
    case ElementKind::REAL: {
      // JSON has no infinities or NaN: those are written as text.
      char text[64];
      std::FILE* stream = fmemopen(text, sizeof text, "w");
      if (stream == nullptr) return nullptr;
      printShortestReal(stream, value.reals[i]);
      std::fclose(stream);
      const double number = value.reals[i];
      if (number != number || number - number != 0) return json_object_new_string(text);
      return json_object_new_double_s(number, text);
    }
    case ElementKind::BOOLEAN:
      return json_object_new_boolean(value.booleans[i] != 0);
    default:
      return nullptr;
  }
}

json_object* valueOf(const VariableRecord& record) {
  const VariableValue& value = record.value;
  if (value.state != ValueState::READ) return nullptr;
  if (elementKind(record.info.datatype) == ElementKind::TEXT) return jsonText(value.text);
  if (value.count == 1) return element(record, 0);
  json_object* elements = json_object_new_array();
  for (int i = 0; i < value.count; ++i) json_object_array_add(elements, element(record, i));
  return elements;
}

// Why the value is null, or null when it was read.
json_object* valueErrorOf(const VariableRecord& record) {
  const VariableValue& value = record.value;
  char text[128];
  switch (value.state) {
    case ValueState::READ:
      return nullptr;
    case ValueState::PER_OBJECT:
      return json_object_new_string("bound to an MPI object");
    case ValueState::UNKNOWN_TYPE:
      return json_object_new_string("a datatype whose value cannot be read");
    case ValueState::IMPOSSIBLE:
      std::snprintf(text, sizeof text, "MPI_T_cvar_handle_alloc reported an impossible count: %d",
                    value.count);
      return json_object_new_string(text);
    default:
      std::snprintf(text, sizeof text, "%s failed with error %d",
                    value.failedCall != nullptr ? value.failedCall : "reading", value.rc);
      return json_object_new_string(text);
  }
}

// The enumeration with the items read before a refused call, if any; the
// refused call is kept in `failedCall` and `rc`, as a value's is.
json_object* enumerationOf(const VariableRecord& record, const char** failedCall, int* rc) {
  *failedCall = nullptr;
  *rc = 0;
  if (record.info.enumtype == MPI_T_ENUM_NULL) return nullptr;
  char name[NAME_BUFFER_SIZE];
  int count = 0;
  json_object* enumeration = json_object_new_object();
  json_object* items = json_object_new_array();
  if (const int infoRc = readEnumeration(record.info.enumtype, name, &count); infoRc == 0) {
    json_object_object_add(enumeration, "name", jsonText(name));
    for (int item = 0; item < count && item < MAX_ENUMERATION_ITEMS; ++item) {
      int itemValue = 0;
      if (const int itemRc = readEnumerationItem(record.info.enumtype, item, &itemValue, name);
          itemRc != 0) {
        *failedCall = "MPI_T_enum_get_item";
        *rc = itemRc;
        break;
      }
      json_object* entry = json_object_new_object();
      json_object_object_add(entry, "name", jsonText(name));
      json_object_object_add(entry, "value", json_object_new_int(itemValue));
      json_object_array_add(items, entry);
    }
  } else {
    json_object_object_add(enumeration, "name", nullptr);
    *failedCall = "MPI_T_enum_get_info";
    *rc = infoRc;
  }
  json_object_object_add(enumeration, "items", items);
  return enumeration;
}

}  // namespace

JsonPrinter::JsonPrinter(std::FILE* out, std::FILE* err, const char* operation, Level level,
                         const char* query, const LibraryIdentity& identity)
    : out_(out),
      err_(err),
      document_(json_object_new_object()),
      variables_(json_object_new_array()),
      categories_(json_object_new_array()),
      settings_(json_object_new_array()) {
  json_object* program = json_object_new_object();
  json_object_object_add(program, "name", json_object_new_string("nevi_info"));
  json_object_object_add(program, "version", json_object_new_string(NEVI_INFO_VERSION));
  json_object_object_add(document_, "program", program);

  // The identity keeps its first failure only: the version text was read
  // unless MPI_Get_library_version itself failed, while the standard's
  // version is known only when neither call failed.
  json_object* library = json_object_new_object();
  const bool textRead = identity.failedCall == nullptr ||
                        std::strcmp(identity.failedCall, "MPI_Get_library_version") != 0;
  json_object_object_add(library, "version", textRead ? jsonText(identity.versionLine) : nullptr);
  char standard[32];
  std::snprintf(standard, sizeof standard, "%d.%d", identity.major, identity.minor);
  json_object_object_add(
      library, "mpi_version",
      identity.failedCall == nullptr ? json_object_new_string(standard) : nullptr);
  json_object_object_add(document_, "library", library);

  json_object_object_add(document_, "operation", json_object_new_string(operation));
  json_object_object_add(document_, "query", jsonText(query));
  json_object_object_add(document_, "level", json_object_new_string(levelName(level)));
  json_object_object_add(document_, "variables", variables_);
  json_object_object_add(document_, "categories", categories_);
  json_object_object_add(document_, "settings", settings_);
  json_object_object_add(document_, "summary", nullptr);
  json_object_object_add(document_, "error", nullptr);
  if (identity.failedCall != nullptr) {
    failure(identity.failedCall, identity.rc);
  }
}

JsonPrinter::~JsonPrinter() { json_object_put(document_); }

void JsonPrinter::setError(const char* message, const char* call, int rc,
                           json_object* suggestions) {
  json_object* existing = nullptr;
  if (json_object_object_get_ex(document_, "error", &existing) && existing != nullptr) {
    json_object_put(suggestions);
    return;
  }
  json_object* error = json_object_new_object();
  json_object_object_add(error, "message", jsonText(message));
  json_object_object_add(error, "call", call != nullptr ? json_object_new_string(call) : nullptr);
  json_object_object_add(error, "code", json_object_new_int(rc));
  json_object_object_add(error, "suggestions",
                         suggestions != nullptr ? suggestions : json_object_new_array());
  json_object_object_add(document_, "error", error);
  if (firstFailure_ == 0) firstFailure_ = rc;
}

void JsonPrinter::useMembership(const Membership& membership) {
  membership_ = &membership;
  if (membership.failedCall != nullptr) {
    char message[128];
    if (membership.impossible != nullptr) {
      std::snprintf(message, sizeof message, "%s reported an impossible number of %s: %d",
                    membership.failedCall, membership.impossible, membership.impossibleCount);
    } else {
      std::snprintf(message, sizeof message, "%s failed with error %d", membership.failedCall,
                    membership.rc);
    }
    setError(message, membership.failedCall, membership.rc, nullptr);
  }
}

void JsonPrinter::variable(const VariableRecord& record) {
  json_object* v = json_object_new_object();
  json_object_object_add(v, "name", jsonText(record.shownName));
  json_object_object_add(v, "own_name", jsonText(record.info.name));
  json_object_object_add(
      v, "alias",
      std::strcmp(record.shownName, record.info.name) != 0 ? jsonText(record.shownName) : nullptr);
  json_object_object_add(v, "index", json_object_new_int(record.index));
  json_object_object_add(v, "datatype", jsonText(datatypeName(record.info.datatype)));
  char defaultValue[DESCRIPTION_BUFFER_SIZE];
  json_object_object_add(v, "default",
                         extractDefault(defaultValue, sizeof defaultValue, record.info.description,
                                        record.info.descLen)
                             ? jsonText(defaultValue)
                             : nullptr);
  json_object_object_add(v, "level", json_object_new_string(levelName(record.level)));
  json_object_object_add(v, "verbosity", constantName(VERBOSITIES, record.info.verbosity));
  json_object_object_add(v, "scope", constantName(SCOPES, record.info.scope));
  json_object_object_add(v, "binding", constantName(BINDINGS, record.info.binding));
  json_object_object_add(v, "value", valueOf(record));
  json_object_object_add(
      v, "value_text",
      record.value.state == ValueState::READ ? textOf(printValue, record) : nullptr);
  json_object_object_add(v, "value_error", valueErrorOf(record));
  const char* enumerationCall = nullptr;
  int enumerationRc = 0;
  json_object_object_add(v, "enumeration", enumerationOf(record, &enumerationCall, &enumerationRc));

  json_object* categories = json_object_new_array();
  if (membership_ != nullptr) {
    int count = 0;
    const int* indices = categoriesOf(*membership_, record.index, &count);
    for (int i = 0; i < count; ++i) {
      const char* name = membership_->categories[indices[i]].name;
      if (name != nullptr) json_object_array_add(categories, jsonText(name));
    }
  }
  json_object_object_add(v, "categories", categories);
  json_object_object_add(v, "description", jsonText(record.info.description));
  json_object_array_add(variables_, v);

  const VariableValue& value = record.value;
  if (value.state == ValueState::IMPOSSIBLE || value.failedCall != nullptr) {
    json_object* message = valueErrorOf(record);
    if (value.state == ValueState::READ) {
      char text[128];
      std::snprintf(text, sizeof text, "%s failed with error %d", value.failedCall, value.rc);
      json_object_put(message);
      message = json_object_new_string(text);
    }
    setError(json_object_get_string(message),
             value.state == ValueState::IMPOSSIBLE ? "MPI_T_cvar_handle_alloc" : value.failedCall,
             value.state == ValueState::IMPOSSIBLE ? -1 : value.rc, nullptr);
    json_object_put(message);
  }
  if (enumerationCall != nullptr) failure(enumerationCall, enumerationRc);
}

void JsonPrinter::addCategory(const CategoryInfo& info) {
  json_object* c = json_object_new_object();
  json_object_object_add(c, "index", json_object_new_int(info.index));
  json_object_object_add(c, "name", jsonText(info.name));
  json_object_object_add(c, "description", jsonText(info.description));
  json_object* variables = json_object_new_array();
  json_object* subcategories = json_object_new_array();
  if (membership_ != nullptr && info.index >= 0 && info.index < membership_->categoryCount) {
    const CategoryRecord& record = membership_->categories[info.index];
    for (int i = 0; i < record.variableCount; ++i) {
      const int v = record.variables[i];
      const bool named = membership_->variableNames != nullptr && v >= 0 &&
                         v < membership_->variableCount && membership_->variableNames[v] != nullptr;
      json_object_array_add(variables, named ? jsonText(membership_->variableNames[v]) : nullptr);
    }
    for (int i = 0; i < record.subcategoryCount; ++i) {
      const int s = record.subcategories[i];
      const bool named =
          s >= 0 && s < membership_->categoryCount && membership_->categories[s].name != nullptr;
      json_object_array_add(subcategories,
                            named ? jsonText(membership_->categories[s].name) : nullptr);
    }
  }
  json_object_object_add(c, "variables", variables);
  json_object_object_add(c, "subcategories", subcategories);
  json_object_array_add(categories_, c);
}

void JsonPrinter::categoryName(const CategoryInfo& info) { addCategory(info); }

void JsonPrinter::categoryFrame(const CategoryInfo& info) { addCategory(info); }

void JsonPrinter::notFound(const char* kind, const char* name, int rc,
                           const Suggestions* suggestions) {
  char* message = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&message, &size);
  if (stream != nullptr) {
    std::fprintf(stream, "Didn't find \"%s\" %s", name, kind);
    std::fclose(stream);
  }
  json_object* names = json_object_new_array();
  for (int i = 0; suggestions != nullptr && i < suggestions->count; ++i) {
    json_object_array_add(names, jsonText(suggestions->names[i]));
  }
  setError(message != nullptr ? message : "not found", nullptr, rc, names);
  std::free(message);
}

void JsonPrinter::noMatch(const char* word, int above, const char* option) {
  char* message = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&message, &size);
  if (stream != nullptr) {
    if (above == 0) {
      std::fprintf(stream, "No variable matches \"%s\"", word);
    } else {
      std::fprintf(stream, "No variable matches \"%s\" at this level; %d %s with %s", word, above,
                   above == 1 ? "matches" : "match", option);
    }
    std::fclose(stream);
  }
  setError(message != nullptr ? message : "no match", nullptr, -1, nullptr);
  std::free(message);
}

void JsonPrinter::failure(const char* call, int rc) {
  char message[128];
  std::snprintf(message, sizeof message, "%s failed with error %d", call, rc);
  setError(message, call, rc, nullptr);
}

void JsonPrinter::setting(const SettingReport& report) {
  static const char* const WORDS[] = {"ok", "ignored", "unknown", "conflict", "unverified"};
  json_object* s = json_object_new_object();
  json_object_object_add(s, "status",
                         json_object_new_string(WORDS[static_cast<int>(report.status)]));
  json_object_object_add(s, "name", jsonText(report.name));
  json_object_object_add(s, "value", jsonText(report.value));
  json_object_object_add(s, "variable", jsonText(report.variable));
  json_object_object_add(s, "held", jsonText(report.held));
  json_object_object_add(s, "reason", jsonText(report.reason));
  json_object* conflict = nullptr;
  if (report.conflictName != nullptr) {
    conflict = json_object_new_object();
    json_object_object_add(conflict, "name", jsonText(report.conflictName));
    json_object_object_add(conflict, "value", jsonText(report.conflictValue));
  }
  json_object_object_add(s, "conflict", conflict);
  json_object* suggestions = json_object_new_array();
  for (int i = 0; report.suggestions != nullptr && i < report.suggestions->count; ++i) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr) continue;
    std::fprintf(stream, "%s%s", report.prefix, report.suggestions->names[i]);
    std::fclose(stream);
    json_object_array_add(suggestions, jsonText(text));
    std::free(text);
  }
  json_object_object_add(s, "suggestions", suggestions);
  json_object_array_add(settings_, s);
}

void JsonPrinter::settingsSummary(const SettingCounts& counts) {
  json_object* summary = json_object_new_object();
  json_object_object_add(summary, "settings", json_object_new_int(counts.total));
  json_object_object_add(summary, "ok", json_object_new_int(counts.ok));
  json_object_object_add(summary, "ignored", json_object_new_int(counts.ignored));
  json_object_object_add(summary, "unknown", json_object_new_int(counts.unknown));
  json_object_object_add(summary, "conflict", json_object_new_int(counts.conflict));
  json_object_object_add(summary, "unverified", json_object_new_int(counts.unverified));
  json_object_object_add(document_, "summary", summary);
}

void JsonPrinter::version(const char* libraryVersion, int major, int minor) {
  // The document names the versions whatever the operation.
  (void)libraryVersion;
  (void)major;
  (void)minor;
}

int JsonPrinter::finish(int rc) {
  if (writeJson(out_, document_) != 0) {
    std::fprintf(err_, "nevi_info: cannot write the JSON document\n");
    return rc != 0 ? rc : 1;
  }
  if (rc != 0) return rc;
  return firstFailure_;
}
