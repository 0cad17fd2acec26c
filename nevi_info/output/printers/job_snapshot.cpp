/*
 * Writes a job's merged readings as one JSON document: the common head, the shared sections left
 * empty, then the job with one entry for each group. The groups' indices are sorted first, and
 * that order is handed down to the code that writes the job. The places of all groups are summed
 * before the job's object is opened, and each group's own places before that group's object. A
 * step that fails returns false, which travels up to the result.
 */
#include "nevi_info/output/printers/job_snapshot.h"

#include <algorithm>
#include <ctime>

#include "nevi_info/output/printers/constants.h"
#include "nevi_info/output/printers/document_head.h"

namespace {

// Name and value are positions in the texts of the same process, so a reading means something only
// beside its own ProcessReadings.
void writeVariable(JsonWriter& json, const ProcessReadings& readings, const VariableReading& v) {
  json.lineBreak();
  json.beginObject();
  json.key("name");
  json.string(readings.texts.at(v.name));
  json.key("value");
  json.string(readings.texts.at(v.value));
  json.key("scope");
  char number[16];
  // A scope outside the known names is written as its number in quotes, so this member is a text
  // either way.
  json.string(constantText(scopeName(v.scope), v.scope, number, sizeof number));
  json.key("unstable");
  json.boolean((v.flags & READING_UNSTABLE) != 0);
  json.endObject();
}

// One group: where its processes run, then what one of them read.
bool writeGroup(JsonWriter& json, const JobSummary& summary, const SummaryGroup& group,
                const ProcessReadings& readings) {
  GroupPlaces places;
  // Ranks and hosts are read only after finishPlaces. Both calls come before the object is opened,
  // so a failure here writes nothing of this group.
  if (!addPlaces(summary, group, &places) || !finishPlaces(summary, &places)) return false;
  json.lineBreak();
  json.beginObject();
  json.key("ranks");
  json.string(places.ranks.data());
  json.key("hosts");
  json.string(places.hostList.data());
  json.key("processes");
  json.integer(places.processes);
  json.key("host_count");
  json.unsignedInteger(places.hostCount);
  json.key("library");
  json.string(readings.texts.at(readings.library));
  const char* failure = readings.texts.at(readings.failure);
  json.key("failure");
  // An empty text stands for a process that read without failure, and the document says null for
  // it.
  json.string(failure[0] != '\0' ? failure : nullptr);
  json.key("variables");
  json.beginArray();
  for (const VariableReading& variable : readings.variables) {
    writeVariable(json, readings, variable);
  }
  if (!readings.variables.empty()) json.lineBreak();
  json.endArray();
  json.key("settings");
  json.beginArray();
  for (const SettingReading& setting : readings.settings) {
    json.lineBreak();
    json.beginObject();
    json.key("name");
    json.string(readings.texts.at(setting.name));
    json.key("value");
    json.string(readings.texts.at(setting.value));
    json.endObject();
  }
  if (!readings.settings.empty()) json.lineBreak();
  json.endArray();
  json.endObject();
  return true;
}

// The job's processes, hosts and groups, as the value of "job".
bool writeJob(JsonWriter& json, const JobReadings& job, const Array<std::size_t>& order) {
  GroupPlaces everyone;
  // All groups are added into one total, which is finished once after the last: groups of 90, 8
  // and 2 processes give 100.
  for (const SummaryGroup& group : *job.groups) {
    if (!addPlaces(*job.summary, group, &everyone)) return false;
  }
  if (!finishPlaces(*job.summary, &everyone)) return false;
  json.beginObject();
  json.key("processes");
  json.integer(everyone.processes);
  json.key("hosts");
  json.string(everyone.hostList.data());
  json.key("host_count");
  json.unsignedInteger(everyone.hostCount);
  json.key("groups");
  json.beginArray();
  // The same index picks the group and its readings, so the two arrays must stay parallel; this is
  // why the indices are sorted and not the groups.
  for (const std::size_t g : order) {
    if (!writeGroup(json, *job.summary, (*job.groups)[g], *job.readings[g])) return false;
  }
  if (!order.empty()) json.lineBreak();
  json.endArray();
  json.endObject();
  return true;
}

// The members every document of the program begins with; the job's
// library is its first process's.
void writeEnvelope(JsonWriter& json, const char* library, const JobSnapshotPlace& place) {
  writeDocumentHead(json, {library, place.mpiVersion, "job_snapshot", nullptr, "hidden"});
  char stamp[32];
  json.key("time");
  // A time given by the caller wins over the clock; null is written when the clock fails too.
  json.string(place.time != nullptr ? place.time : utcNow(stamp, sizeof stamp) ? stamp : nullptr);
}

}  // namespace

bool utcNow(char* stamp, std::size_t size) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // strftime returns 0 when the text does not fit; a stamp with a four-digit year needs 21 bytes
  // with its terminator.
  return gmtime_r(&now, &utc) != nullptr &&
         std::strftime(stamp, size, "%Y-%m-%dT%H:%M:%SZ", &utc) != 0;
}

bool writeJobSnapshot(std::FILE* out, const JobReadings& job, const JobSnapshotPlace& place) {
  const Array<SummaryGroup>& groups = *job.groups;
  Array<std::size_t> order;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!order.push(g)) return false;
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return groups[a].representative < groups[b].representative;
  });
  // Stays null for a job without groups.
  const char* library = nullptr;
  if (!order.empty()) {
    const ProcessReadings& first = *job.readings[order[0]];
    library = first.texts.at(first.library);
  }
  JsonWriter json(out);
  json.beginObject();
  writeEnvelope(json, library, place);
  // The members every document holds: a job snapshot lists no variables of
  // its own beside its groups'.
  json.key("variables");
  json.beginArray();
  json.endArray();
  json.key("categories");
  json.beginArray();
  json.endArray();
  json.key("settings");
  json.beginArray();
  json.endArray();
  json.key("summary");
  json.null();
  json.key("error");
  json.null();
  json.lineBreak();
  json.key("job");
  const bool written = writeJob(json, job, order);
  // The caller's members are added only after a job that was written whole.
  if (written && place.more != nullptr) place.more(json, place.context);
  json.lineBreak();
  json.endObject();
  json.flush();
  // The stream's error flag is read after the flush, so a write that fails during it still makes
  // the result false.
  return written && json.ok() && std::ferror(out) == 0;
}
