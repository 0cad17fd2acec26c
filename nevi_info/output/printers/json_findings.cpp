// The JSON printer's sinks for the check and -changed: each setting,
// changed variable and setting not shown an object of its section, and the
// counts kept for the document's summary.
#include <cstdlib>
#include <cstring>

#include "json_value.h"
#include "nevi_info/output/printers/json_printer.h"

namespace {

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
    char* text = printed("%s%s", report.prefix, report.suggestions->names[i]);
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
