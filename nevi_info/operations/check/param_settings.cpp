// Open MPI's parameter files: their settings judged as the environment's
// are, after them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/library/mpit/records.h"
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"

FileSettings::~FileSettings() {
  for (int i = 0; i < settingCount; ++i) {
    std::free(settings.get()[i].held);
    std::free(settings.get()[i].words);
    std::free(places.get()[i]);
    std::free(texts.get()[i]);
  }
  for (int i = 0; i < files.files.settingCount && refusalText; ++i) {
    std::free(refusalText.get()[i]);
  }
}

namespace {

// What overrides the file setting `i`: the environment's setting of the
// same variable, a later line of the same file, or a line of a file listed
// before its own, written into `by`; false when nothing does.
bool overriddenBy(const EnvironmentSettings& environment, const FileSettings& lines, int i,
                  char* by, size_t size) {
  const ParamReading& files = lines.files.files;
  const int overrideFrom = lines.files.overrideFrom;
  const Setting& setting = lines.settings.get()[i];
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
  for (int k = 0; k < environment.settingCount; ++k) {
    const Setting& entry = environment.settings.get()[k];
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

void reportFileProblems(FileSettings* lines, CheckSink& printer) {
  const ParamReading& files = lines->files.files;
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
    lines->problems = true;
  }
}

// A file's line whose name no variable declares: unknown, with the close
// names.
void markUnknownLine(const DeclaredNames& declared, Setting* setting, Suggestions* slot) {
  setting->status = SettingStatus::UNKNOWN;
  startSuggestions(slot, setting->name);
  for (int d = 0; d < declared.count; ++d) considerName(slot, declared.list.get()[d].name);
  if (slot->count > 0) setting->suggestions = slot;
}

}  // namespace

bool readParameterFiles(const EnvironmentSettings& environment, LibraryReadings* library,
                        FileSettings* lines) {
  // The files may be known already: a search for refused settings that
  // blamed their lines read them. A library that died while opening here
  // cannot be asked which files it reads: a reading tells, so that the
  // files' lines are judged after a deadly setting as without one.
  const LibraryFamily family = environment.entries.family;
  if (!lines->files.listed && diedOpening(*library) && readsParamFiles(family)) {
    (void)learnParamFiles(environment, library, lines);
  }
  if (!lines->files.listed && !readLibraryParamFiles(library->declared, family, &lines->files)) {
    return false;
  }
  const auto count = static_cast<size_t>(lines->files.files.settingCount);
  lines->settings.reset(static_cast<Setting*>(std::calloc(count + 1, sizeof(Setting))));
  lines->places.reset(static_cast<char**>(std::calloc(count + 1, sizeof(char*))));
  lines->texts.reset(static_cast<char**>(std::calloc(count + 1, sizeof(char*))));
  lines->suggestions.reset(static_cast<Suggestions*>(std::calloc(count + 1, sizeof(Suggestions))));
  return lines->settings && lines->places && lines->texts && lines->suggestions;
}

void judgeFileSettings(const EnvironmentSettings& environment, const LibraryReadings& library,
                       FileSettings* lines, Verdicts* verdicts, CheckSink& printer) {
  reportFileProblems(lines, printer);
  const ParamReading& files = lines->files.files;
  for (int i = 0; i < files.settingCount; ++i) {
    const FileSetting& line = files.settings[i];
    Setting& setting = lines->settings.get()[i];
    setting = Setting{};
    ++lines->settingCount;
    setting.name = line.name;
    setting.nameLength = std::strlen(line.name);
    setting.value = line.value;
    setting.entry = -1;
    setting.conflictWith = -1;
    char place[NAME_BUFFER_SIZE + 32];
    std::snprintf(place, sizeof place, "%s:%d", line.file, line.line);
    lines->places.get()[i] = strdup(place);
    setting.place = lines->places.get()[i];
    setting.variable = findDeclared(library.declared, line.name);
    if (lines->refused && lines->refused.get()[i]) {
      setting.status = SettingStatus::REFUSED;
      setting.libraryText = lines->refusalText.get()[i];
      continue;
    }
    Suggestions* slot = &lines->suggestions.get()[i];
    if (setting.variable < 0) {
      markUnknownLine(library.declared, &setting, slot);
      continue;
    }
    char by[NAME_BUFFER_SIZE + 64];
    if (overriddenBy(environment, *lines, i, by, sizeof by)) {
      lines->texts.get()[i] = strdup(by);
      setting.status = SettingStatus::UNVERIFIED;
      setting.reason = lines->texts.get()[i];
      continue;
    }
    const Declared& declared = library.declared.list.get()[setting.variable];
    if (declared.index < 0) {
      judgeReadSetting(&setting, declared);
      continue;
    }
    judgeSetting(environment.entries.family, library, verdicts, &setting, declared.index, printer);
    judgeComponents(library, &setting, declared.index, &lines->texts.get()[i], slot);
  }
}

bool filesNeedDefaults(const FileSettings& lines) {
  for (int i = 0; i < lines.settingCount; ++i) {
    const Setting& setting = lines.settings.get()[i];
    if (setting.status == SettingStatus::IGNORED ||
        (setting.status == SettingStatus::UNVERIFIED && setting.reason == nullptr)) {
      return true;
    }
  }
  return false;
}
