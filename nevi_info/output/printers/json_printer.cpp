#include "nevi_info/output/printers/json_printer.h"

#include "nevi_info/base/json/members.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "json_value.h"
#include "nevi_info/output/printers/constants.h"
#include "nevi_info/output/printers/job_snapshot.h"
#include "nevi_info/output/printers/ranks_text.h"

namespace {

// A constant by its name, or its number as text when it has none, so
// nothing the library said is lost.
void writeNamed(JsonWriter& json, const char* name, int value) {
  char number[16];
  json.string(constantText(name, value, number, sizeof number));
}

const char* levelName(Level level) {
  if (level >= LEVEL_HIDDEN) return "hidden";
  if (level >= LEVEL_EXPERT) return "expert";
  return "basic";
}

// A NUL-terminated message made with printf, or null when memory ran out.
char* message(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* message(const char* format, ...) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) return nullptr;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
  std::fclose(stream);
  return text;
}

// Where and when a snapshot was taken: the host's name and the time in UTC.
void writeSnapshotPlace(JsonWriter& json) {
  char host[256];
  const bool named = gethostname(host, sizeof host) == 0;
  host[sizeof host - 1] = '\0';
  json.key("host");
  json.string(named ? host : nullptr);
  char stamp[32];
  json.key("time");
  json.string(utcNow(stamp, sizeof stamp) ? stamp : nullptr);
}

struct TextMember {
  const char* key;
  const char* value;
};

// An object of texts on a line of its own, its members in the given order.
template <int N>
void writeTextObject(JsonWriter& json, const TextMember (&members)[N]) {
  json.lineBreak();
  json.beginObject();
  for (const TextMember& member : members) {
    json.key(member.key, std::strlen(member.key));
    json.string(member.value);
  }
  json.endObject();
}

}  // namespace

JsonPrinter::JsonPrinter(std::FILE* out, std::FILE* err, const Request& request)
    : err_(err), request_(request), json_(out) {}

void JsonPrinter::begin(const LibraryIdentity& identity) {
  const Request& request = request_;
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
  json_.key("version");
  json_.string(identity.versionRead ? identity.versionLine : nullptr);
  json_.key("mpi_version");
  char standard[32];
  std::snprintf(standard, sizeof standard, "%d.%d", identity.major, identity.minor);
  json_.string(identity.standardRead ? standard : nullptr);
  json_.endObject();
  json_.key("operation");
  json_.string(operationName(request.operation));
  json_.key("query");
  json_.string(request.argument);
  json_.key("level");
  json_.string(levelName(request.level));
  if (request.operation == Operation::PVARS) objectsSection_ = PERFORMANCE_VARIABLES;
  if (request.operation == Operation::EVENTS) objectsSection_ = EVENTS;
  if (request.operation == Operation::CHANGED) objectsSection_ = CHANGED;
  if (request.operation == Operation::SNAPSHOT) {
    objectsSection_ = UNSTABLE;
    writeSnapshotPlace(json_);
  }
  keepError(identity.failure, nullptr);
}

bool JsonPrinter::written(int section) const {
  // Settings whose effect could not be shown are rare: a document without
  // any reads as before.
  if (section == NOT_SHOWN) return notShown_;
  if (objectsSection_ == UNSTABLE) return true;
  if (section <= SETTINGS || section == objectsSection_) return true;
  return objectsSection_ == EVENTS && section == SOURCES;
}

bool JsonPrinter::openSection(Section section) {
  static const char* const NAMES[SECTION_COUNT] = {
      CATEGORIES_MEMBER, VARIABLES_MEMBER, "settings", "changed", "not_shown",
      PERFORMANCE_VARIABLES_MEMBER, EVENTS_MEMBER, "sources", "unstable"};
  if (openSection_ == section) return true;
  if (section > lastSection()) return false;
  // Every operation hands over its findings in the sections' order; an
  // array that is closed already cannot take more.
  if (section < nextSection_ || !written(section)) return false;
  if (openSection_ >= 0) {
    json_.lineBreak();
    json_.endArray();
    openSection_ = -1;
  }
  for (; nextSection_ <= section; ++nextSection_) {
    if (!written(nextSection_)) continue;
    json_.lineBreak();
    json_.key(NAMES[nextSection_], std::strlen(NAMES[nextSection_]));
    // A library without the event calls has no lists to give: null, where
    // an empty list would say it declares none.
    if (eventsMissing_ && nextSection_ >= EVENTS && nextSection_ <= SOURCES) {
      json_.null();
      continue;
    }
    json_.beginArray();
    if (nextSection_ < section) json_.endArray();
  }
  if (eventsMissing_ && section >= EVENTS && section <= SOURCES) return true;
  openSection_ = section;
  return true;
}

void JsonPrinter::closeSections() {
  if (openSection_ >= 0) {
    json_.lineBreak();
    json_.endArray();
    openSection_ = -1;
  }
  if (nextSection_ <= lastSection()) {
    openSection(lastSection());
    if (openSection_ >= 0) json_.endArray();
    openSection_ = -1;
  }
}

void JsonPrinter::keepError(const Failure& failure, const Suggestions* suggestions) {
  if (error_ || !failure || failure.kind == FailureKind::FINDINGS) return;
  error_ = failure;
  if (suggestions != nullptr) errorSuggestions_ = *suggestions;
}

void JsonPrinter::useMembership(const Membership& membership) {
  membership_ = &membership;
  keepError(membership.failure, nullptr);
}

void JsonPrinter::variable(const VariableRecord& record) {
  if (!openSection(VARIABLES)) return;
  json_.lineBreak();
  json_.beginObject();
  json_.key("name");
  json_.string(record.shownName);
  json_.key("own_name");
  json_.string(record.info.name);
  json_.key(VARIABLE_ALIAS_NAME);
  json_.string(std::strcmp(record.shownName, record.info.name) != 0 ? record.shownName : nullptr);
  json_.key("index");
  json_.integer(record.index);
  json_.key(VARIABLE_DATATYPE_NAME);
  json_.string(record.datatype);
  json_.key(VARIABLE_DEFAULT_NAME);
  if (record.defaultStart >= 0) {
    json_.string(record.info.description + record.defaultStart,
                 static_cast<std::size_t>(record.defaultLength));
  } else {
    json_.null();
  }
  json_.key("level");
  json_.string(levelName(record.level));
  json_.key(VARIABLE_VERBOSITY_NAME);
  writeNamed(json_, verbosityName(record.info.verbosity), record.info.verbosity);
  json_.key(VARIABLE_SCOPE_NAME);
  writeNamed(json_, scopeName(record.info.scope), record.info.scope);
  json_.key(VARIABLE_BINDING_NAME);
  writeNamed(json_, bindingName(record.info.binding), record.info.binding);
  json_.key(VARIABLE_VALUE_NAME);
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
  json_.key(VARIABLE_ENUMERATION_NAME);
  writeEnumeration(record.enumeration);
  json_.key(VARIABLE_CATEGORIES_NAME);
  json_.beginArray();
  for (int i = 0; i < record.categoryCount; ++i) {
    const char* name = record.categoryTable[record.categories[i]].name;
    if (name != nullptr) json_.string(name);
  }
  json_.endArray();
  json_.key(VARIABLE_DESCRIPTION_NAME);
  json_.string(record.info.description);
  json_.endObject();

  keepError(record.value.failure, nullptr);
  keepError(record.enumeration.failure, nullptr);
}

void JsonPrinter::writeEnumeration(const EnumerationItems& enumeration) {
  if (!enumeration.present) {
    json_.null();
    return;
  }
  json_.beginObject();
  json_.key("name");
  json_.string(enumeration.named ? enumeration.name : nullptr);
  json_.key("items");
  json_.beginArray();
  for (int item = 0; item < enumeration.count; ++item) {
    json_.beginObject();
    json_.key("name");
    json_.string(enumeration.items[item].name);
    json_.key("value");
    json_.integer(enumeration.items[item].value);
    json_.endObject();
  }
  json_.endArray();
  json_.endObject();
}

void JsonPrinter::addCategory(const CategoryInfo& info) {
  if (!openSection(CATEGORIES)) return;
  json_.lineBreak();
  json_.beginObject();
  json_.key("index");
  json_.integer(info.index);
  json_.key("name");
  json_.string(info.name);
  json_.key(CATEGORY_DESCRIPTION_NAME);
  json_.string(info.description);
  const CategoryRecord* record =
      membership_ != nullptr && info.index >= 0 && info.index < membership_->categoryCount
          ? &membership_->categories[info.index]
          : nullptr;
  json_.key(CATEGORY_VARIABLES_NAME);
  json_.beginArray();
  for (int i = 0; record != nullptr && i < record->variableCount; ++i) {
    const int v = record->variables[i];
    const bool named = membership_->variableNames != nullptr && v >= 0 &&
                       v < membership_->variableCount && membership_->variableNames[v] != nullptr;
    json_.string(named ? membership_->variableNames[v] : nullptr);
  }
  json_.endArray();
  json_.key(CATEGORY_SUBCATEGORIES_NAME);
  json_.beginArray();
  for (int i = 0; record != nullptr && i < record->subcategoryCount; ++i) {
    const int s = record->subcategories[i];
    const bool named =
        s >= 0 && s < membership_->categoryCount && membership_->categories[s].name != nullptr;
    json_.string(named ? membership_->categories[s].name : nullptr);
  }
  json_.endArray();
  json_.key(CATEGORY_PERFORMANCE_VARIABLES_NAME);
  if (record != nullptr) {
    writeMemberNames(record->performanceVariables, record->performanceVariableCount,
                     membership_->performanceVariableNames, membership_->performanceVariableCount);
  } else {
    writeMemberNames(nullptr, 0, nullptr, 0);
  }
  json_.key(CATEGORY_EVENTS_NAME);
  if (record != nullptr) {
    writeMemberNames(record->events, record->eventCount, membership_->eventNames,
                     membership_->eventCount);
  } else {
    writeMemberNames(nullptr, 0, nullptr, 0);
  }
  json_.endObject();
}

// Member names by index; null for an index the library cannot name.
void JsonPrinter::writeMemberNames(const int* indices, int count, char* const* names,
                                   int declared) {
  json_.beginArray();
  for (int i = 0; i < count; ++i) {
    const int m = indices[i];
    const bool named = names != nullptr && m >= 0 && m < declared && names[m] != nullptr;
    json_.string(named ? names[m] : nullptr);
  }
  json_.endArray();
}

bool JsonPrinter::beginEntry(Section section, const char* name, int index) {
  if (!openSection(section)) return false;
  json_.lineBreak();
  json_.beginObject();
  json_.key("name");
  json_.string(name);
  json_.key("index");
  json_.integer(index);
  return true;
}

void JsonPrinter::performanceVariable(const PerformanceVariableRecord& record) {
  if (!beginEntry(PERFORMANCE_VARIABLES, record.info.name, record.index)) return;
  const PerformanceVariableInfo& info = record.info;
  json_.key(PERFORMANCE_CLASS_NAME);
  writeNamed(json_, performanceClassName(info.varClass), info.varClass);
  json_.key(PERFORMANCE_DATATYPE_NAME);
  json_.string(record.datatype);
  json_.key(PERFORMANCE_BINDING_NAME);
  writeNamed(json_, bindingName(info.binding), info.binding);
  json_.key(PERFORMANCE_VERBOSITY_NAME);
  writeNamed(json_, verbosityName(info.verbosity), info.verbosity);
  json_.key(PERFORMANCE_READONLY_NAME);
  json_.boolean(info.readonly != 0);
  json_.key(PERFORMANCE_CONTINUOUS_NAME);
  json_.boolean(info.continuous != 0);
  json_.key(PERFORMANCE_ATOMIC_NAME);
  json_.boolean(info.atomic != 0);
  json_.key(PERFORMANCE_ENUMERATION_NAME);
  writeEnumeration(record.enumeration);
  json_.key(PERFORMANCE_DESCRIPTION_NAME);
  json_.string(info.description);
  json_.endObject();
}

void JsonPrinter::event(const EventRecord& record) {
  if (!beginEntry(EVENTS, record.info.name, record.index)) return;
  const EventInfo& info = record.info;
  json_.key(EVENT_BINDING_NAME);
  writeNamed(json_, bindingName(info.binding), info.binding);
  json_.key(EVENT_VERBOSITY_NAME);
  writeNamed(json_, verbosityName(info.verbosity), info.verbosity);
  json_.key(EVENT_ELEMENTS_NAME);
  json_.beginArray();
  for (int i = 0; i < info.numElements; ++i) {
    json_.beginObject();
    json_.key("datatype");
    json_.string(record.datatypes[i]);
    json_.key("displacement");
    json_.integer(static_cast<long long>(info.displacements[i]));
    json_.endObject();
  }
  json_.endArray();
  json_.key(EVENT_ENUMERATION_NAME);
  writeEnumeration(record.enumeration);
  json_.key(EVENT_DESCRIPTION_NAME);
  json_.string(info.description);
  json_.endObject();
}

void JsonPrinter::source(const SourceRecord& record) {
  if (!beginEntry(SOURCES, record.info.name, record.index)) return;
  const SourceInfo& info = record.info;
  json_.key("ordering");
  writeNamed(json_, orderingName(info.ordering), info.ordering);
  json_.key("ticks_per_second");
  json_.integer(static_cast<long long>(info.ticksPerSecond));
  json_.key("max_ticks");
  json_.integer(static_cast<long long>(info.maxTicks));
  json_.key("description");
  json_.string(info.description);
  json_.endObject();
}

void JsonPrinter::eventsMissing(int major, int minor) {
  (void)major;
  (void)minor;
  eventsMissing_ = true;
}

void JsonPrinter::categoryEntry(const CategoryInfo& info) { addCategory(info); }

void JsonPrinter::categoryFrame(const CategoryInfo& info) { addCategory(info); }

void JsonPrinter::problem(const Failure& failure) {
  // The document's error is the failure that ended the run; one that did
  // not is said on the error stream, as the text output says it, and kept
  // for the document's problems.
  writeFailure(err_, failure);
  std::fputc('\n', err_);
  char* text = failureText(failure);
  std::uint32_t position = 0;
  if (text == nullptr || !problems_.add(text, &position)) problemsLost_ = true;
  std::free(text);
}

void JsonPrinter::writeProblems() {
  if (problems_.size() == 0 && !problemsLost_) return;
  json_.lineBreak();
  json_.key("problems");
  json_.beginArray();
  for (std::size_t at = 0; at < problems_.size();) {
    const char* text = problems_.at(static_cast<std::uint32_t>(at));
    json_.string(text);
    at += std::strlen(text) + 1;
  }
  if (problemsLost_) json_.string("out of memory: a problem could not be kept");
  json_.endArray();
}

void JsonPrinter::setting(const SettingReport& report) {
  if (!openSection(SETTINGS)) return;
  json_.lineBreak();
  json_.beginObject();
  json_.key("status");
  json_.string(settingStatusWord(report.status));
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
    char* text = message("%s%s", report.prefix, report.suggestions->names[i]);
    json_.string(text);
    std::free(text);
  }
  json_.endArray();
  json_.key("source");
  json_.string(settingSourceText(report));
  json_.key("default");
  json_.string(report.defaultValue);
  json_.key("library_text");
  json_.string(report.libraryText);
  json_.endObject();
}

JsonPrinter::Section JsonPrinter::lastSection() const {
  if (objectsSection_ == CHANGED && notShown_) return NOT_SHOWN;
  return objectsSection_ == EVENTS ? SOURCES : objectsSection_;
}

void JsonPrinter::changedVariable(const ChangedReport& report) {
  if (!openSection(CHANGED)) return;
  // Why the library never reads it, only where that is so: every other
  // entry reads as before the rules were known.
  if (report.inert != nullptr) {
    writeTextObject(json_, {{"name", report.name},
                            {"value", report.value},
                            {"default", report.defaultValue},
                            {"source", report.source},
                            {"inert", report.inert}});
    return;
  }
  writeTextObject(json_, {{"name", report.name},
                          {"value", report.value},
                          {"default", report.defaultValue},
                          {"source", report.source}});
}

void JsonPrinter::settingNotShown(const NotShownReport& report) {
  notShown_ = notShown_ || written(CHANGED);
  if (!openSection(NOT_SHOWN)) return;
  writeTextObject(json_, {{"name", report.name},
                          {"value", report.value},
                          {"variable", report.variable},
                          {"source", report.launcher ? "launcher" : "environment"},
                          {"reason", report.reason}});
}

void JsonPrinter::unstableValue(const char* name) {
  if (!openSection(UNSTABLE)) return;
  json_.lineBreak();
  json_.string(name);
}

void JsonPrinter::settingsSummary(const SettingCounts& counts) {
  haveSummary_ = true;
  summary_ = counts;
}

void JsonPrinter::writeError() {
  char* text = nullptr;
  if (error_.kind == FailureKind::NOT_FOUND) {
    text = message("Didn't find \"%s\" %s", request_.argument, objectWord(request_.operation));
  } else if (error_.kind == FailureKind::NO_MATCH) {
    text = error_.count == 0
               ? message("No %s matches \"%s\"", objectWord(request_.operation), request_.argument)
               : message("No variable matches \"%s\" at this level; %lld %s with %s",
                         request_.argument, error_.count, error_.count == 1 ? "matches" : "match",
                         error_.what);
  } else {
    text = failureText(error_);
  }
  json_.beginObject();
  json_.key("message");
  json_.string(text != nullptr ? text : "out of memory");
  std::free(text);
  json_.key("call");
  json_.string(error_.kind == FailureKind::NOT_FOUND ? nullptr : error_.call);
  json_.key("code");
  json_.integer(error_.code != 0 ? error_.code : -1);
  json_.key("suggestions");
  json_.beginArray();
  for (int i = 0; i < errorSuggestions_.count; ++i) json_.string(errorSuggestions_.names[i]);
  json_.endArray();
  json_.endObject();
}

int JsonPrinter::finish(const Failure& failure, const Suggestions* suggestions) {
  keepError(failure, suggestions);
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
                  {"conflict", summary_.conflict}, {"unverified", summary_.unverified},
                  {"refused", summary_.refused},   {"misread", summary_.misread}};
    for (const auto& count : counts) {
      json_.key(count.name, std::strlen(count.name));
      json_.integer(count.count);
    }
    // Written only where a setting is inert, so that every other document
    // reads as before the status was known.
    if (summary_.inert > 0) {
      json_.key("inert");
      json_.integer(summary_.inert);
    }
    json_.endObject();
  } else {
    json_.null();
  }
  if (request_.operation == Operation::RANKS) {
    json_.lineBreak();
    json_.key("ranks");
    if (ranks_ != nullptr) {
      writeRanksReport(json_, *ranks_);
    } else {
      json_.null();
    }
  }
  writeProblems();
  json_.lineBreak();
  json_.key("error");
  if (error_) {
    writeError();
  } else {
    json_.null();
  }
  json_.endObject();
  json_.flush();
  const int status = exitStatus(failure ? failure : error_);
  if (!json_.ok()) {
    std::fprintf(err_, "nevi_info: out of memory while writing the JSON document\n");
    return status != 0 ? status : 1;
  }
  return status;
}
