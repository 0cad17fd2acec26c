/*
 * Writes one run's findings to a stream as a single JSON object while the run is still going. The
 * constructor opens the object and writes the identity members; the reporting methods then append
 * to three arrays that must appear in a fixed order, and finish closes them, adds the summary and
 * the error, and picks the exit code. Failures do not interrupt the output: they go through
 * setError, which keeps the first one until finish writes it. Membership data has to be handed
 * over before the variables and categories that use it, and finish has to be the last reporting
 * call, made once.
 */
#include "nevi_info/output/json_printer.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "nevi_info/markup/tags.h"
#include "nevi_info/variables/datatypes.h"

namespace {

// One row of a lookup table; the name is a string literal, so nothing has to free it.
struct NamedConstant {
  int value;
  const char* name;
};

// A constant's value and its name without the prefix; only a macro can
// stringify the header's names.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define NEVI_CONSTANT(prefix, name) \
  { prefix##name, #name }

// Each row pairs a constant with its shortened name: the first becomes MPI_T_VERBOSITY_USER_BASIC
// with the text "USER_BASIC".
const NamedConstant VERBOSITIES[] = {
    NEVI_CONSTANT(MPI_T_VERBOSITY_, USER_BASIC),   NEVI_CONSTANT(MPI_T_VERBOSITY_, USER_DETAIL),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, USER_ALL),     NEVI_CONSTANT(MPI_T_VERBOSITY_, TUNER_BASIC),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, TUNER_DETAIL), NEVI_CONSTANT(MPI_T_VERBOSITY_, TUNER_ALL),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, MPIDEV_BASIC), NEVI_CONSTANT(MPI_T_VERBOSITY_, MPIDEV_DETAIL),
    NEVI_CONSTANT(MPI_T_VERBOSITY_, MPIDEV_ALL),
};

// The second argument is used only with # and ##, which take it unexpanded, so MPI_COMM yields the
// text "MPI_COMM" even if the MPI header defines that name as a macro. Passing it through another
// macro first could change the text.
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
void writeConstant(JsonWriter& json, const NamedConstant (&table)[N], int value) {
  // A linear search in which the first row with the value wins.
  for (const NamedConstant& entry : table) {
    if (entry.value == value) {
      json.string(entry.name);
      return;
    }
  }
  // Large enough for any 32-bit int: at most 11 characters and the terminating NUL. The number is
  // written as a JSON string, so the member has the same type whether or not the name is known.
  char number[16];
  std::snprintf(number, sizeof number, "%d", value);
  json.string(number);
}

// The thresholds are tested from the highest down, so a level between two of them takes the name
// of the lower one, and anything under LEVEL_EXPERT is "basic".
const char* levelName(Level level) {
  if (level >= LEVEL_HIDDEN) return "hidden";
  if (level >= LEVEL_EXPERT) return "expert";
  return "basic";
}

// Writes element i from the array that matches the datatype's kind. The caller must have checked
// that the value was read and that i is below its count; a kind without a case here, text
// included, becomes null.
void writeElement(JsonWriter& json, const VariableRecord& record, int i) {
  const VariableValue& value = record.value;
  switch (elementKind(record.info.datatype)) {
    case ElementKind::SIGNED:
      json.integer(value.integers[i]);
      break;
    case ElementKind::UNSIGNED:
      json.unsignedInteger(value.unsignedIntegers[i]);
      break;
    case ElementKind::REAL:
      // The flag tells the writer whether the number came from an MPI_FLOAT, as reals holds the
      // values of every real datatype.
      json.real(value.reals[i], record.info.datatype == MPI_FLOAT);
      break;
    case ElementKind::BOOLEAN:
      json.boolean(value.booleans[i] != 0);
      break;
    default:
      json.null();
      break;
  }
}

// The JSON type follows the value: unread gives null, text gives one string, a count of 1 gives a
// bare scalar, and any other count gives an array. A count of 3 is written as three elements, a
// count of 0 as an empty array.
void writeValue(JsonWriter& json, const VariableRecord& record) {
  const VariableValue& value = record.value;
  if (value.state != ValueState::READ) {
    // The reason for this null is written separately by writeValueError.
    json.null();
  } else if (elementKind(record.info.datatype) == ElementKind::TEXT) {
    json.string(value.text);
  } else if (value.count == 1) {
    writeElement(json, record, 0);
  } else {
    json.beginArray();
    for (int i = 0; i < value.count; ++i) writeElement(json, record, i);
    json.endArray();
  }
}

// Why the value is null: null when it was read.
void writeValueError(JsonWriter& json, const VariableValue& value) {
  char text[128];
  switch (value.state) {
    case ValueState::READ:
      json.null();
      return;
    case ValueState::PER_OBJECT:
      json.string("bound to an MPI object");
      return;
    case ValueState::UNKNOWN_TYPE:
      json.string("a datatype whose value cannot be read");
      return;
    case ValueState::IMPOSSIBLE:
      std::snprintf(text, sizeof text, "MPI_T_cvar_handle_alloc reported an impossible count: %d",
                    value.count);
      json.string(text);
      return;
    // The remaining states are reported as a failed call. Without a recorded call name the text
    // reads, for code 5, "reading failed with error 5".
    default:
      std::snprintf(text, sizeof text, "%s failed with error %d",
                    value.failedCall != nullptr ? value.failedCall : "reading", value.rc);
      json.string(text);
      return;
  }
}

// A NUL-terminated message made with printf, or null when memory ran out.
char* message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The stream grows its buffer as needed, so the length of names and words is not limited here. The
// caller owns the result and must free it.
char* message(const char* format, ...) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) return nullptr;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
  // The buffer pointer and its terminating NUL are only dependable after a flush or close, so the
  // stream is closed before text is returned.
  std::fclose(stream);
  return text;
}

}  // namespace

// Leaves the root object open for the later methods; finish ends it.
JsonPrinter::JsonPrinter(std::FILE* out, std::FILE* err, const char* operation, Level level,
                         const char* query, const LibraryIdentity& identity)
    : err_(err), json_(out) {
  json_.beginObject();
  json_.key("program");
  json_.beginObject();
  json_.key("name");
  json_.string("nevi_info");
  json_.key("version");
  json_.string(NEVI_INFO_VERSION);
  json_.endObject();
  json_.key("library");
  json_.beginObject();
  // The identity keeps its first failure only: the version text was read
  // unless MPI_Get_library_version itself failed, while the standard's
  // version is known only when neither call failed.
  const bool versionRead = identity.failedCall == nullptr ||
                           std::strcmp(identity.failedCall, "MPI_Get_library_version") != 0;
  json_.key("version");
  json_.string(versionRead ? identity.versionLine : nullptr);
  json_.key("mpi_version");
  char standard[32];
  std::snprintf(standard, sizeof standard, "%d.%d", identity.major, identity.minor);
  json_.string(identity.failedCall == nullptr ? standard : nullptr);
  json_.endObject();
  json_.key("operation");
  json_.string(operation);
  json_.key("query");
  json_.string(query);
  json_.key("level");
  json_.string(levelName(level));
  // Only records the error, without writing to the document. Being the first one recorded, it
  // takes precedence over any later failure.
  if (identity.failedCall != nullptr) failure(identity.failedCall, identity.rc);
}

// Frees the copy made by setError; the pointer is still null when no error was recorded.
JsonPrinter::~JsonPrinter() { std::free(errorMessage_); }

// Makes the given array the one that is open and tells whether records may be written to it.
// nextSection_ is the first section whose key is not yet written, and openSection_ is the array
// now open, or -1. Callers must drop their record on false.
bool JsonPrinter::openSection(Section section) {
  // Indexed by Section, so the order must match the enum.
  static const char* const NAMES[SECTION_COUNT] = {"categories", "variables", "settings"};
  if (openSection_ == section) return true;
  // Every operation hands over its findings in the sections' order; an
  // array that is closed already cannot take more.
  if (section < nextSection_) return false;
  if (openSection_ >= 0) {
    json_.lineBreak();
    json_.endArray();
    openSection_ = -1;
  }
  // Sections that were passed over still get their key and an empty array. If variables come
  // first, "categories" is written as empty, "variables" stays open and nextSection_ becomes 2.
  for (; nextSection_ <= section; ++nextSection_) {
    json_.lineBreak();
    json_.key(NAMES[nextSection_], std::strlen(NAMES[nextSection_]));
    json_.beginArray();
    if (nextSection_ < section) json_.endArray();
  }
  openSection_ = section;
  return true;
}

// Ensures that all three arrays are present and closed, even when the run reported nothing.
void JsonPrinter::closeSections() {
  if (openSection_ >= 0) {
    json_.lineBreak();
    json_.endArray();
    openSection_ = -1;
  }
  // Opening the last section also writes the empty ones before it. After a run with variables
  // only, this adds just an empty "settings".
  if (nextSection_ < SECTION_COUNT) {
    openSection(static_cast<Section>(SECTION_COUNT - 1));
    json_.endArray();
    openSection_ = -1;
  }
}

// Keeps the first error and ignores the rest. The text is copied, so callers free their own; a
// null text means that building the message ran out of memory. The call name is kept as a bare
// pointer and must stay valid until finish, while the suggestions are copied as a struct.
void JsonPrinter::setError(const char* text, const char* call, int rc,
                           const Suggestions* suggestions) {
  if (haveError_) return;
  haveError_ = true;
  errorMessage_ = strdup(text != nullptr ? text : "out of memory");
  errorCall_ = call;
  errorCode_ = rc;
  if (suggestions != nullptr) errorSuggestions_ = *suggestions;
}

// Stores a pointer, not a copy, so the membership must outlive every later variable and category
// call. It is kept even when collecting it failed, and what it holds is still used.
void JsonPrinter::useMembership(const Membership& membership) {
  membership_ = &membership;
  if (membership.failedCall == nullptr) return;
  // Without an impossible count the call itself failed, and the ordinary failure message fits.
  if (membership.impossible == nullptr) {
    failure(membership.failedCall, membership.rc);
    return;
  }
  char* text = message("%s reported an impossible number of %s: %d", membership.failedCall,
                       membership.impossible, membership.impossibleCount);
  setError(text, membership.failedCall, membership.rc, nullptr);
  std::free(text);
}

// Writes one complete object into "variables", then records the value's failure, if it had one.
// Everything about the value is also in the object itself, so a later variable's failure remains
// visible there although "error" keeps only the first.
void JsonPrinter::variable(const VariableRecord& record) {
  if (!openSection(VARIABLES)) return;
  json_.lineBreak();
  json_.beginObject();
  json_.key("name");
  json_.string(record.shownName);
  json_.key("own_name");
  json_.string(record.info.name);
  json_.key("alias");
  // Null when the shown name is the variable's own, so a non-null alias means that the two differ.
  json_.string(std::strcmp(record.shownName, record.info.name) != 0 ? record.shownName : nullptr);
  json_.key("index");
  json_.integer(record.index);
  json_.key("datatype");
  json_.string(datatypeName(record.info.datatype));
  json_.key("default");
  char defaultValue[DESCRIPTION_BUFFER_SIZE];
  // A zero result from extractDefault is taken as no default in the description, and the member is
  // null.
  json_.string(extractDefault(defaultValue, sizeof defaultValue, record.info.description,
                              record.info.descLen) != 0
                   ? defaultValue
                   : nullptr);
  json_.key("level");
  json_.string(levelName(record.level));
  json_.key("verbosity");
  writeConstant(json_, VERBOSITIES, record.info.verbosity);
  json_.key("scope");
  writeConstant(json_, SCOPES, record.info.scope);
  json_.key("binding");
  writeConstant(json_, BINDINGS, record.info.binding);
  json_.key("value");
  writeValue(json_, record);
  json_.key("value_text");
  if (record.value.state == ValueState::READ) {
    char buffer[VALUE_TEXT_BUFFER_SIZE];
    json_.string(valueText(record, buffer));
  } else {
    json_.null();
  }
  json_.key("value_error");
  writeValueError(json_, record.value);
  json_.key("enumeration");
  writeEnumeration(record.info.enumtype);
  json_.key("categories");
  json_.beginArray();
  if (membership_ != nullptr) {
    int count = 0;
    // The indices point into membership_->categories; categories without a name are left out of
    // this list.
    const int* indices = categoriesOf(*membership_, record.index, &count);
    for (int i = 0; i < count; ++i) {
      const char* name = membership_->categories[indices[i]].name;
      if (name != nullptr) json_.string(name);
    }
  }
  json_.endArray();
  json_.key("description");
  json_.string(record.info.description);
  json_.endObject();

  const VariableValue& value = record.value;
  // A value that is merely bound to an object or of an unreadable type sets no error unless it
  // carries a failed call. An impossible count has code -1 here.
  if (value.state == ValueState::IMPOSSIBLE) {
    char* text = message("MPI_T_cvar_handle_alloc reported an impossible count: %d", value.count);
    setError(text, "MPI_T_cvar_handle_alloc", -1, nullptr);
    std::free(text);
  } else if (value.failedCall != nullptr) {
    failure(value.failedCall, value.rc);
  }
}

// Writes null for a variable without an enumeration, otherwise its name and items. Failures are
// recorded through failure, and the object is closed properly in each case.
void JsonPrinter::writeEnumeration(MPI_T_enum enumtype) {
  if (enumtype == MPI_T_ENUM_NULL) {
    json_.null();
    return;
  }
  char name[NAME_BUFFER_SIZE];
  int count = 0;
  const int rc = readEnumeration(enumtype, name, &count);
  json_.beginObject();
  json_.key("name");
  // Has to be written before the loop, which reuses the same buffer for the item names.
  json_.string(rc == 0 ? name : nullptr);
  json_.key("items");
  json_.beginArray();
  // Stops at MAX_ENUMERATION_ITEMS even if the library reports more, and does not run at all when
  // the enumeration's own query failed.
  for (int item = 0; rc == 0 && item < count && item < MAX_ENUMERATION_ITEMS; ++item) {
    int itemValue = 0;
    if (const int itemRc = readEnumerationItem(enumtype, item, &itemValue, name); itemRc != 0) {
      failure("MPI_T_enum_get_item", itemRc);
      // The items read so far stay in the array.
      break;
    }
    json_.beginObject();
    json_.key("name");
    json_.string(name);
    json_.key("value");
    json_.integer(itemValue);
    json_.endObject();
  }
  json_.endArray();
  json_.endObject();
  if (rc != 0) failure("MPI_T_enum_get_info", rc);
}

// Shared by the index and the single-category output, so both give objects of the same shape.
// Without membership data, or with an index outside it, the two lists are empty.
void JsonPrinter::addCategory(const CategoryInfo& info) {
  if (!openSection(CATEGORIES)) return;
  json_.lineBreak();
  json_.beginObject();
  json_.key("index");
  json_.integer(info.index);
  json_.key("name");
  json_.string(info.name);
  json_.key("description");
  json_.string(info.description);
  const CategoryRecord* record =
      membership_ != nullptr && info.index >= 0 && info.index < membership_->categoryCount
          ? &membership_->categories[info.index]
          : nullptr;
  json_.key("variables");
  json_.beginArray();
  for (int i = 0; record != nullptr && i < record->variableCount; ++i) {
    const int v = record->variables[i];
    const bool named = membership_->variableNames != nullptr && v >= 0 &&
                       v < membership_->variableCount && membership_->variableNames[v] != nullptr;
    // A variable without a known name is written as null instead of being skipped, so the array
    // keeps the length the category reported.
    json_.string(named ? membership_->variableNames[v] : nullptr);
  }
  json_.endArray();
  json_.key("subcategories");
  json_.beginArray();
  for (int i = 0; record != nullptr && i < record->subcategoryCount; ++i) {
    const int s = record->subcategories[i];
    const bool named =
        s >= 0 && s < membership_->categoryCount && membership_->categories[s].name != nullptr;
    json_.string(named ? membership_->categories[s].name : nullptr);
  }
  json_.endArray();
  json_.endObject();
}

void JsonPrinter::categoryName(const CategoryInfo& info) { addCategory(info); }

void JsonPrinter::categoryFrame(const CategoryInfo& info) { addCategory(info); }

// No MPI call is to blame, so "call" is null; rc becomes the error's code.
void JsonPrinter::notFound(const char* kind, const char* name, int rc,
                           const Suggestions* suggestions) {
  char* text = message("Didn't find \"%s\" %s", name, kind);
  setError(text, nullptr, rc, suggestions);
  std::free(text);
}

// With above at 0 only the word is named. With 1 the text continues "1 matches with" and the
// option, with 3 it is "3 match with".
void JsonPrinter::noMatch(const char* word, int above, const char* option) {
  char* text = above == 0 ? message("No variable matches \"%s\"", word)
                          : message("No variable matches \"%s\" at this level; %d %s with %s", word,
                                    above, above == 1 ? "matches" : "match", option);
  setError(text, nullptr, -1, nullptr);
  std::free(text);
}

void JsonPrinter::failure(const char* call, int rc) {
  char* text = message("%s failed with error %d", call, rc);
  setError(text, call, rc, nullptr);
  std::free(text);
}

void JsonPrinter::setting(const SettingReport& report) {
  // Indexed by the numeric value of the status, so a new or moved status needs the same change
  // here.
  static const char* const WORDS[] = {"ok", "ignored", "unknown", "conflict", "unverified"};
  if (!openSection(SETTINGS)) return;
  json_.lineBreak();
  json_.beginObject();
  json_.key("status");
  json_.string(WORDS[static_cast<int>(report.status)]);
  json_.key("name");
  json_.string(report.name);
  json_.key("value");
  json_.string(report.value);
  json_.key("variable");
  json_.string(report.variable);
  json_.key("held");
  json_.string(report.held);
  json_.key("reason");
  json_.string(report.reason);
  json_.key("conflict");
  if (report.conflictName != nullptr) {
    json_.beginObject();
    json_.key("name");
    json_.string(report.conflictName);
    json_.key("value");
    json_.string(report.conflictValue);
    json_.endObject();
  } else {
    json_.null();
  }
  json_.key("suggestions");
  json_.beginArray();
  for (int i = 0; report.suggestions != nullptr && i < report.suggestions->count; ++i) {
    // Each suggestion gets the report's prefix, so it is spelled in the same form as the setting
    // it is meant to replace.
    char* text = message("%s%s", report.prefix, report.suggestions->names[i]);
    json_.string(text);
    std::free(text);
  }
  json_.endArray();
  json_.endObject();
}

// Only stores a copy, because the summary member comes after the arrays and those may still be
// open.
void JsonPrinter::settingsSummary(const SettingCounts& counts) {
  haveSummary_ = true;
  summary_ = counts;
}

void JsonPrinter::version(const char* libraryVersion, int major, int minor) {
  // The document names the versions whatever the operation.
  (void)libraryVersion;
  (void)major;
  (void)minor;
}

// Completes the document and returns the exit code. The arrays must be closed first, or the
// following keys would land inside one of them.
int JsonPrinter::finish(int rc) {
  closeSections();
  json_.lineBreak();
  json_.key("summary");
  if (haveSummary_) {
    json_.beginObject();
    const struct {
      const char* name;
      int count;
    } counts[] = {{"settings", summary_.total},    {"ok", summary_.ok},
                  {"ignored", summary_.ignored},   {"unknown", summary_.unknown},
                  {"conflict", summary_.conflict}, {"unverified", summary_.unverified}};
    for (const auto& count : counts) {
      // The name comes from a table rather than a literal at the call, so its length is passed
      // along.
      json_.key(count.name, std::strlen(count.name));
      json_.integer(count.count);
    }
    json_.endObject();
  } else {
    json_.null();
  }
  json_.lineBreak();
  json_.key("error");
  if (haveError_) {
    json_.beginObject();
    json_.key("message");
    json_.string(errorMessage_);
    json_.key("call");
    json_.string(errorCall_);
    json_.key("code");
    json_.integer(errorCode_);
    json_.key("suggestions");
    json_.beginArray();
    for (int i = 0; i < errorSuggestions_.count; ++i) json_.string(errorSuggestions_.names[i]);
    json_.endArray();
    json_.endObject();
  } else {
    json_.null();
  }
  json_.endObject();
  json_.flush();
  // Checked after the flush, once everything has been handed to the writer. A run that had
  // succeeded so far then returns 1.
  if (!json_.ok()) {
    std::fprintf(err_, "nevi_info: out of memory while writing the JSON document\n");
    return rc != 0 ? rc : 1;
  }
  if (rc != 0) return rc;
  // The caller's nonzero code wins; otherwise the recorded error decides. With rc 0 and a variable
  // that failed with error 5, the result is 5.
  return haveError_ ? errorCode_ : 0;
}
