// The settings the library refuses: when its opening fails, readings in
// other processes find which settings are to blame.
#include <cstdlib>
#include <cstring>

#include "nevi_info/check/probe.h"
#include "nevi_info/mpit/mpit.h"
#include "state.h"

namespace {

// The most specific part of a library's text for a refusal: MPICH's comes
// as an error stack, "Other MPI error, error stack:\nFUNC(LINE): words",
// whose last line, without the place in its sources, says what was wrong.
const char* refusalWords(const char* text) {
  if (text == nullptr) return nullptr;
  const char* line = std::strrchr(text, '\n');
  if (line == nullptr || line[1] == '\0') return text;
  ++line;
  const char* place = std::strstr(line, "): ");
  const char* open = std::strchr(line, '(');
  if (place != nullptr && open != nullptr && open < place) {
    bool digits = place > open + 1;
    for (const char* p = open + 1; p < place; ++p) digits = digits && *p >= '0' && *p <= '9';
    if (digits) return place + 3;
  }
  return line;
}

// Marks refused the entries that reach `variable` (its own name, or a
// prefix replaced), keeping the library's words; how many were marked.
int markEntriesReaching(Check* check, const char* variable, const char* text) {
  int marked = 0;
  const size_t variableLength = std::strlen(variable);
  for (int i = 0; i < check->entries.count; ++i) {
    const char* entry = check->entries.entries[i];
    const size_t length = entryNameLength(entry);
    if (length == 0 || check->refused.get()[i]) continue;
    bool reaches = variableLength == length && std::strncmp(variable, entry, length) == 0;
    const SettingPrefix* prefix = settingPrefixOf(check->entries.family, entry, length);
    if (!reaches && prefix != nullptr) {
      const size_t variablePrefix = std::strlen(prefix->variablePrefix);
      const size_t stem = length - std::strlen(prefix->prefix);
      reaches =
          std::strncmp(variable, prefix->variablePrefix, variablePrefix) == 0 &&
          variableLength == variablePrefix + stem &&
          std::strncmp(variable + variablePrefix, entry + std::strlen(prefix->prefix), stem) == 0;
    }
    if (!reaches) continue;
    check->refused.get()[i] = true;
    // The text lives in a reading that the next round replaces.
    const char* words = refusalWords(text);
    check->refusalText.get()[i] = words != nullptr ? strdup(words) : nullptr;
    ++marked;
  }
  return marked;
}

// The entries a search for refused settings may blame: the family's
// settings not blamed yet.
bool isRefusalCandidate(const Check* check, int entry) {
  return hasFamilyPrefix(check, check->entries.entries[entry]) && !check->refused.get()[entry];
}

struct RefusalContext {
  Check* check;
  CheckSink* printer;
};

int refusalReading(const bool* present, void* context) {
  auto* refusal = static_cast<RefusalContext*>(context);
  Check* check = refusal->check;
  Owned<bool> keep = keptWithoutRefused(check);
  if (!keep) return -1;
  int candidate = 0;
  for (int i = 0; i < check->entries.count; ++i) {
    if (isRefusalCandidate(check, i)) keep.get()[i] = present[candidate++];
  }
  Reading reading;
  const bool answered = readWith(check, keep.get(), &reading, refusal->printer);
  const int refused = reading.opening != 0 ? 1 : 0;
  releaseReading(&reading);
  return answered ? refused : -1;
}

// MPICH stops at the setting it could not read, the last variable it
// declares, and says why: each round marks the entries reaching that
// variable refused and reads the library again without them, until it
// opens. False when a round finds no entry to blame, so that the settings
// must be searched instead.
bool followNamedRefusals(Check* check, const char* culprit, const char* text, CheckSink* printer) {
  for (int round = 0; round <= check->entries.count && check->readings < MAX_READINGS; ++round) {
    if (markEntriesReaching(check, culprit, text) == 0) return false;
    Owned<bool> keep = keptWithoutRefused(check);
    releaseReading(&check->base);
    if (!keep || !readWith(check, keep.get(), &check->base, printer)) return true;
    if (check->base.opening == 0 || check->base.count == 0) return true;
    culprit = check->base.variables[check->base.count - 1].name;
    text = check->base.reason;
  }
  return true;
}

// Other libraries name no setting: readings with halves of the settings
// find each refused one.
void searchRefusals(Check* check, CheckSink* printer) {
  int candidates = 0;
  for (int i = 0; i < check->entries.count; ++i) candidates += isRefusalCandidate(check, i) ? 1 : 0;
  Owned<bool> found(static_cast<bool*>(std::calloc(static_cast<size_t>(candidates) + 1, 1)));
  if (!found) return;
  RefusalContext context{check, printer};
  if (findRefusedSettings(candidates, refusalReading, &context, found.get(),
                          MAX_READINGS - check->readings) < 0) {
    return;
  }
  int candidate = 0;
  for (int i = 0; i < check->entries.count; ++i) {
    if (!isRefusalCandidate(check, i)) continue;
    if (found.get()[candidate++]) check->refused.get()[i] = true;
  }
}

}  // namespace

void findRefusals(Check* check, const char* lastDeclared, CheckSink* printer) {
  // The library's text for this process's own refusal, where it may be
  // asked for one; what is kept of it is copied.
  const Failure refusal = callFailure("MPI_T_init_thread", check->opening);
  const char* text = refusal.text[0] != '\0' ? refusal.text : nullptr;
  const bool named = check->entries.family == LibraryFamily::MPICH_FAMILY &&
                     lastDeclared != nullptr &&
                     followNamedRefusals(check, lastDeclared, text, printer);
  if (named) return;
  searchRefusals(check, printer);
  Owned<bool> keep = keptWithoutRefused(check);
  releaseReading(&check->base);
  if (keep) readWith(check, keep.get(), &check->base, printer);
}
