// Names under the library's prefixes that no variable declares may still
// be read by the library (other names of a variable, deprecated synonyms):
// a reading without all of them shows whether any changes something, and
// halving finds which name reaches which variable.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nevi_info/check/probe.h"
#include "state.h"

namespace {

// Which variables differ between two readings, by name, over `from`'s.
// Variables marked in `unstable` (null: none) are never marked changed.
void markChanged(const Reading& from, const Reading& other, bool* changed, const bool* unstable) {
  for (int i = 0; i < from.count; ++i) {
    const ReadVariable& variable = from.variables[i];
    const ReadVariable* same =
        i < other.count && std::strcmp(other.variables[i].name, variable.name) == 0
            ? &other.variables[i]
            : findReadVariable(other, variable.name);
    const bool equal = same != nullptr &&
                       (same->value == nullptr ? variable.value == nullptr
                                               : variable.value != nullptr &&
                                                     std::strcmp(same->value, variable.value) == 0);
    changed[i] = !equal && (unstable == nullptr || !unstable[i]);
  }
}

struct NameContext {
  Check* check;
  const int* candidates;  // the undeclared names' settings
  CheckSink* printer;
};

int changeReading(const bool* absent, bool* changed, void* context) {
  auto* names = static_cast<NameContext*>(context);
  Check* check = names->check;
  Owned<bool> keep = keptWithoutRefused(check);
  if (!keep) return -1;
  int candidate = 0;
  for (int i = 0; i < check->environment.settingCount; ++i) {
    if (names->candidates[i] < 0) continue;
    if (absent[candidate++]) keep.get()[check->environment.settings.get()[i].entry] = false;
  }
  Reading reading;
  if (!readWith(check, keep.get(), &reading, names->printer)) return -1;
  markChanged(check->library.withNames, reading, changed, check->library.unstable.get());
  releaseReading(&reading);
  return 0;
}

// Ties each undeclared name to the variable it changes, halving the names
// absent from readings; a name that reaches one is ok, naming it.
void tieNames(Check* check, const int* candidates, int count, const Reading& without,
              CheckSink* printer) {
  Owned<bool> changed(
      static_cast<bool*>(std::calloc(static_cast<size_t>(check->library.withNames.count) + 1, 1)));
  Owned<int> reaches(static_cast<int*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(int))));
  if (!changed || !reaches) return;
  markChanged(check->library.withNames, without, changed.get(), check->library.unstable.get());
  NameContext context{check, candidates, printer};
  if (attributeChanges(count, check->library.withNames.count, changed.get(), changeReading,
                       &context, reaches.get(), MAX_READINGS - check->library.readings) < 0) {
    return;
  }
  Setting* settings = check->environment.settings.get();
  for (int i = 0; i < check->environment.settingCount; ++i) {
    const int candidate = candidates[i];
    if (candidate < 0 || reaches.get()[candidate] < 0) continue;
    const ReadVariable& variable = check->library.withNames.variables[reaches.get()[candidate]];
    settings[i].status = SettingStatus::OK;
    settings[i].hidden = false;
    settings[i].reached = variable.name;
    settings[i].suggestions = nullptr;
    if (variable.value != nullptr) settings[i].held = strdup(variable.value);
  }
}

// Whether every one of `count` readings answered; each that did not is
// reported.
bool allAnswered(Check* check, const Reading* readings, int count, CheckSink* printer) {
  bool answered = true;
  for (int i = 0; i < count; ++i) {
    if (readings[i].end != ReadingEnd::ANSWERED) {
      reportReadingFailure(check, readings[i], printer);
      answered = false;
    }
  }
  return answered;
}

// When the reading without the names differs from the one with them, marks
// the variables that also differ between that one and `again`, a second
// start with every name (this process's own when null), and ties the names
// to what is left.
void tieChangingNames(Check* check, const int* candidates, int count, const Reading& without,
                      const Reading* again, CheckSink* printer) {
  const auto variables = static_cast<size_t>(check->library.withNames.count);
  check->library.unstable.reset(static_cast<bool*>(std::calloc(variables + 1, 1)));
  if (!check->library.unstable) return;
  bool* unstable = check->library.unstable.get();
  markChanged(check->library.withNames, without, unstable, nullptr);
  if (std::find(unstable, unstable + variables, true) == unstable + variables) return;
  Reading own;
  if (again == nullptr && readOwnValues(check->library.opening, &own)) again = &own;
  if (again != nullptr) {
    markChanged(check->library.withNames, *again, unstable, nullptr);
    tieNames(check, candidates, count, without, printer);
  }
  releaseReading(&own);
}

}  // namespace

void findOtherNames(Check* check, CheckSink* printer) {
  Setting* settings = check->environment.settings.get();
  Owned<int> candidates(static_cast<int*>(
      std::calloc(static_cast<size_t>(check->environment.settingCount) + 1, sizeof(int))));
  Owned<bool> keepAll = keptWithoutRefused(check);
  Owned<bool> keepNone = keptWithoutRefused(check);
  if (!candidates || !keepAll || !keepNone) return;
  int undeclared = 0;
  for (int i = 0; i < check->environment.settingCount; ++i) {
    // A misspelt prefix is read as no setting at all: nothing to tie.
    const SettingPrefix* prefix = settings[i].prefix;
    const bool spelt = prefix != nullptr && std::strncmp(settings[i].name, prefix->prefix,
                                                         std::strlen(prefix->prefix)) == 0;
    const bool isUndeclared =
        settings[i].variable < 0 && settings[i].status == SettingStatus::UNKNOWN && spelt;
    candidates.get()[i] = isUndeclared ? undeclared++ : -1;
    if (isUndeclared) keepNone.get()[settings[i].entry] = false;
  }
  // Open MPI holds some values that differ from one start of the library to
  // the next beyond what two readings can tell apart, so its names are not
  // tied to variables by readings: only MPICH's, whose values are stable.
  if (undeclared == 0 || check->environment.entries.family != LibraryFamily::MPICH_FAMILY) return;
  // Some variables may still differ from one start of the library to the
  // next: a second start with every name shows which, and they are never
  // taken for a name's doing. After a refusal the reading without the
  // refused settings is such a start; when this process's library opened,
  // this process is one, asked only when a name changed something.
  const bool baseOpened = check->library.opening != 0 &&
                          check->library.base.end == ReadingEnd::ANSWERED &&
                          check->library.base.opening == 0;
  const bool ownStart = check->library.opening == 0;
  const int waited = baseOpened || ownStart ? 2 : 3;
  if (check->library.readings + waited > MAX_READINGS) return;
  PendingReading pending[3];
  startWith(check, keepAll.get(), &pending[0]);
  startWith(check, keepNone.get(), &pending[1]);
  if (waited == 3) startWith(check, keepAll.get(), &pending[2]);
  Reading readings[3];
  finishReadings(pending, waited, readings);
  check->library.withNames = readings[0];
  if (allAnswered(check, readings, waited, printer)) {
    const Reading* again = baseOpened ? &check->library.base : waited == 3 ? &readings[2] : nullptr;
    tieChangingNames(check, candidates.get(), undeclared, readings[1], again, printer);
  }
  releaseReading(&readings[1]);
  releaseReading(&readings[2]);
}
