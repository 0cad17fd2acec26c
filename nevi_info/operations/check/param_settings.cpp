// Open MPI's parameter files: their settings judged as the environment's
// are, after them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/library/mpit/records.h"
#include "state.h"

namespace {

// What overrides the file setting `i`: the environment's setting of the
// same variable, a later line of the same file, or a line of a file listed
// before its own, written into `by`; false when nothing does.
bool overriddenBy(const Check* check, int i, char* by, size_t size) {
  const ParamReading& files = check->files.files;
  const int overrideFrom = check->files.overrideFrom;
  const Setting& setting = check->fileSettings.get()[i];
  const FileSetting& own = files.settings[i];
  // A line of the override file wins over everything but a later line of
  // that file.
  for (int j = files.settingCount - 1; j >= overrideFrom && j > i; --j) {
    const FileSetting& other = files.settings[j];
    if (std::strcmp(other.name, own.name) != 0) continue;
    std::snprintf(by, size, "is overridden at %s:%d", other.file, other.line);
    return true;
  }
  if (i >= overrideFrom) return false;
  for (int k = 0; k < check->settingCount; ++k) {
    const Setting& entry = check->settings.get()[k];
    if (entry.hidden || entry.variable != setting.variable) continue;
    std::snprintf(by, size, "is overridden by %s", entry.name);
    return true;
  }
  for (int j = 0; j < overrideFrom; ++j) {
    const FileSetting& other = files.settings[j];
    if (j == i || std::strcmp(other.name, own.name) != 0) continue;
    const bool sameFile = std::strcmp(other.file, own.file) == 0;
    if (sameFile ? j < i : j > i) continue;
    std::snprintf(by, size, "is overridden at %s:%d", other.file, other.line);
    return true;
  }
  return false;
}

void reportFileProblems(Check* check, CheckSink& printer) {
  const ParamReading& files = check->files.files;
  for (int p = 0; p < files.problemCount; ++p) {
    const FileProblem& problem = files.problems[p];
    Failure failure = makeFailure(FailureKind::PARAM_FILE, problem.file, problem.line);
    failure.subject = problem.reason;
    std::snprintf(failure.text, sizeof failure.text, "%s", problem.text);
    // The line goes to a terminal as it stands: no control byte of a file
    // reaches it.
    for (char* c = failure.text; *c != '\0'; ++c) {
      if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) *c = '?';
    }
    printer.problem(failure);
    check->fileProblems = true;
  }
}

// A file's line whose name no variable declares: unknown, with the close
// names.
void markUnknownLine(const Check* check, Setting* setting, Suggestions* slot) {
  setting->status = SettingStatus::UNKNOWN;
  startSuggestions(slot, setting->name);
  for (int d = 0; d < check->declared.count; ++d) {
    considerName(slot, check->declared.list.get()[d].name);
  }
  if (slot->count > 0) setting->suggestions = slot;
}

}  // namespace

bool readParameterFiles(Check* check) {
  // The files may be known already: a search for refused settings that
  // blamed their lines read them. A library that died while opening here
  // cannot be asked which files it reads: a reading tells, so that the
  // files' lines are judged after a deadly setting as without one.
  if (!check->files.listed && diedOpening(check) &&
      readsParamFiles(check->entries.family)) {
    (void)learnParamFiles(check);
  }
  if (!check->files.listed &&
      !readLibraryParamFiles(check->declared, check->entries.family, &check->files)) {
    return false;
  }
  const auto count = static_cast<size_t>(check->files.files.settingCount);
  check->fileSettings.reset(static_cast<Setting*>(std::calloc(count + 1, sizeof(Setting))));
  check->filePlaces.reset(static_cast<char**>(std::calloc(count + 1, sizeof(char*))));
  check->fileTexts.reset(static_cast<char**>(std::calloc(count + 1, sizeof(char*))));
  check->fileSuggestions.reset(
      static_cast<Suggestions*>(std::calloc(count + 1, sizeof(Suggestions))));
  return check->fileSettings && check->filePlaces && check->fileTexts && check->fileSuggestions;
}

void judgeFileSettings(Check* check, CheckSink& printer) {
  reportFileProblems(check, printer);
  const ParamReading& files = check->files.files;
  for (int i = 0; i < files.settingCount; ++i) {
    const FileSetting& line = files.settings[i];
    Setting& setting = check->fileSettings.get()[i];
    setting = Setting{};
    ++check->fileSettingCount;
    setting.name = line.name;
    setting.nameLength = std::strlen(line.name);
    setting.value = line.value;
    setting.entry = -1;
    setting.conflictWith = -1;
    char place[NAME_BUFFER_SIZE + 32];
    std::snprintf(place, sizeof place, "%s:%d", line.file, line.line);
    check->filePlaces.get()[i] = strdup(place);
    setting.place = check->filePlaces.get()[i];
    setting.variable = findDeclared(check->declared, line.name);
    if (check->fileRefused && check->fileRefused.get()[i]) {
      setting.status = SettingStatus::REFUSED;
      setting.libraryText = check->fileRefusalText.get()[i];
      continue;
    }
    Suggestions* slot = &check->fileSuggestions.get()[i];
    if (setting.variable < 0) {
      markUnknownLine(check, &setting, slot);
      continue;
    }
    char by[NAME_BUFFER_SIZE + 64];
    if (overriddenBy(check, i, by, sizeof by)) {
      check->fileTexts.get()[i] = strdup(by);
      setting.status = SettingStatus::UNVERIFIED;
      setting.reason = check->fileTexts.get()[i];
      continue;
    }
    const Declared& declared = check->declared.list.get()[setting.variable];
    if (declared.index < 0) {
      judgeReadSetting(&setting, declared);
      continue;
    }
    judgeSetting(check, &setting, declared.index, printer);
    judgeComponents(check, &setting, declared.index, &check->fileTexts.get()[i], slot);
  }
}

bool filesNeedDefaults(const Check* check) {
  for (int i = 0; i < check->fileSettingCount; ++i) {
    const Setting& setting = check->fileSettings.get()[i];
    if (setting.status == SettingStatus::IGNORED ||
        (setting.status == SettingStatus::UNVERIFIED && setting.reason == nullptr)) {
      return true;
    }
  }
  return false;
}
