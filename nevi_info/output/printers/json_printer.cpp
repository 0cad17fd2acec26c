/*
 * Writes one run as a single JSON document, front to back, with no way to return to an earlier
 * part. begin opens the top-level object and chooses the section that belongs to the operation;
 * findings then reach their arrays through openSection, and finish closes what is left and adds
 * the summary, problems and error. openSection_ is the array now taking entries, or -1, and
 * nextSection_ the first section not yet written. The first real failure is kept along the way and
 * becomes the document's error.
 */
#include "nevi_info/output/printers/json_printer.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "json_value.h"
#include "nevi_info/base/json/members.h"
#include "nevi_info/output/printers/constants.h"
#include "nevi_info/output/printers/document_head.h"
#include "nevi_info/output/printers/job_snapshot.h"
#include "nevi_info/output/printers/ranks_text.h"

namespace {

// Where and when a snapshot was taken: the host's name and the time in UTC.
void writeSnapshotPlace(JsonWriter& json) {
  char host[256];
  const bool named = gethostname(host, sizeof host) == 0;
  // gethostname may leave a name that was cut short without a terminator.
  host[sizeof host - 1] = '\0';
  json.key("host");
  json.string(named ? host : nullptr);
  char stamp[32];
  json.key("time");
  json.string(utcNow(stamp, sizeof stamp) ? stamp : nullptr);
}

}  // namespace

JsonPrinter::JsonPrinter(std::FILE* out, std::FILE* err, const Request& request)
    : err_(err), request_(request), json_(out) {}

// Has to run before any finding, since the sections go inside the object opened here and
// openSection depends on the choice of objectsSection_.
void JsonPrinter::begin(const LibraryIdentity& identity) {
  const Request& request = request_;
  json_.beginObject();
  char standard[16];
  writeDocumentHead(json_, {identity.versionRead ? identity.versionLine : nullptr,
                            standardText(identity, standard, sizeof standard),
                            operationName(request.operation), request.argument,
                            levelName(request.level)});
  if (request.operation == Operation::PVARS) objectsSection_ = PERFORMANCE_VARIABLES;
  if (request.operation == Operation::EVENTS) objectsSection_ = EVENTS;
  if (request.operation == Operation::CHANGED) objectsSection_ = CHANGED;
  if (request.operation == Operation::SNAPSHOT) {
    objectsSection_ = UNSTABLE;
    writeSnapshotPlace(json_);
  }
  // Offered first, so a failure to identify the library takes precedence over any later one.
  keepError(identity.failure, nullptr);
}

// Whether the document has this section at all. NOT_SHOWN is decided first, because a snapshot
// says yes to everything else.
bool JsonPrinter::written(int section) const {
  // Settings whose effect could not be shown are rare: a document without
  // any reads as before.
  if (section == NOT_SHOWN) return notShown_;
  if (objectsSection_ == UNSTABLE) return true;
  if (section <= SETTINGS || section == objectsSection_) return true;
  return objectsSection_ == EVENTS && section == SOURCES;
}

// Moves the document on to `section` and tells whether the finding may be written; on false the
// caller drops it. Sections passed over come out as empty arrays: a setting that arrives first
// writes categories and variables as [] and leaves settings open.
bool JsonPrinter::openSection(Section section) {
  // Indexed by Section, so the order must match the enumeration.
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
  // A null leaves no array open, so openSection_ stays -1 and closeSections adds no bracket for
  // it.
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
  // Opening the last section writes every one still due: an events run that found nothing, with a
  // library that has the event calls, gets categories, variables, settings and events as [] on the
  // way to sources.
  if (nextSection_ <= lastSection()) {
    openSection(lastSection());
    if (openSection_ >= 0) json_.endArray();
    openSection_ = -1;
  }
}

// Only the first failure is kept. FINDINGS is passed over: it can set the exit status, but it is
// not an error of the document.
void JsonPrinter::keepError(const Failure& failure, const Suggestions* suggestions) {
  if (error_ || !failure || failure.kind == FailureKind::FINDINGS) return;
  error_ = failure;
  if (suggestions != nullptr) errorSuggestions_ = *suggestions;
}

// Keeps a pointer and no copy, so the membership must outlive its use here.
void JsonPrinter::useMembership(const Membership& membership) {
  membership_ = &membership;
  keepError(membership.failure, nullptr);
}

void JsonPrinter::problem(const Failure& failure) {
  // The document's error is the failure that ended the run; one that did
  // not is said on the error stream, as the text output says it, and kept
  // for the document's problems.
  writeFailure(err_, failure);
  std::fputc('\n', err_);
  char* text = failureText(failure);
  std::uint32_t position = 0;
  // A text that could not be built or stored only sets a flag, and writeProblems then says that
  // one was lost.
  if (text == nullptr || !problems_.add(text, &position)) problemsLost_ = true;
  std::free(text);
}

void JsonPrinter::writeProblems() {
  if (problems_.size() == 0 && !problemsLost_) return;
  json_.lineBreak();
  json_.key("problems");
  json_.beginArray();
  // The texts lie one after another, each with its terminator, so the next starts a length plus
  // one further on: after "ab" at 0 comes 3.
  for (std::size_t at = 0; at < problems_.size();) {
    const char* text = problems_.at(static_cast<std::uint32_t>(at));
    json_.string(text);
    at += std::strlen(text) + 1;
  }
  if (problemsLost_) json_.string("out of memory: a problem could not be kept");
  json_.endArray();
}

void JsonPrinter::writeError() {
  char* text = nullptr;
  if (error_.kind == FailureKind::NOT_FOUND) {
    text = printed("Didn't find \"%s\" %s", request_.argument, objectWord(request_.operation));
  } else if (error_.kind == FailureKind::NO_MATCH) {
    // A count above zero means the matches are at a higher level, and error_.what names what shows
    // them.
    text = error_.count == 0
               ? printed("No %s matches \"%s\"", objectWord(request_.operation), request_.argument)
               : printed("No variable matches \"%s\" at this level; %lld %s with %s",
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
  // A failure without a code of its own is written as -1, so an error never carries the code 0.
  json_.integer(error_.code != 0 ? error_.code : -1);
  json_.key("suggestions");
  json_.beginArray();
  for (int i = 0; i < errorSuggestions_.count; ++i) json_.string(errorSuggestions_.names[i]);
  json_.endArray();
  json_.endObject();
}

// Called once, after the last finding, since it closes the top-level object. The run's failure
// goes through keepError like the others, so an earlier one stays the document's error.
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
    // The member is present for this operation even without a report, as null.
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
  // The failure that ended the run decides the status, even when the document names an earlier
  // one. A kept error counts only if the run itself ended without failure, as when just the
  // membership could not be read.
  const int status = exitStatus(failure ? failure : error_);
  if (!json_.ok()) {
    std::fprintf(err_, "nevi_info: out of memory while writing the JSON document\n");
    // An incomplete document must not pass for success, so a status of 0 becomes 1.
    return status != 0 ? status : 1;
  }
  return status;
}
