// Judging each setting against what the library holds: in this process,
// in a reading of another, against the variable's default, and a
// framework's selection against its components. The judging of texts
// itself is pure and lives in nevi_info/verdict.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/model/variables/record.h"
#include "nevi_info/family/verdict/components.h"
#include "nevi_info/family/traits/inert.h"
#include "nevi_info/family/verdict/listed_words.h"
#include "environment_settings.h"
#include "file_settings.h"
#include "library_readings.h"
#include "verdicts.h"

namespace {

SettingStatus statusOf(Verdict verdict) {
  switch (verdict) {
    case Verdict::TAKEN:
      return SettingStatus::OK;
    case Verdict::NOT_TAKEN:
      return SettingStatus::IGNORED;
    case Verdict::MISREAD:
      return SettingStatus::MISREAD;
    case Verdict::CANNOT_TELL:
      break;
  }
  return SettingStatus::UNVERIFIED;
}

// What a record holds, as the pure judging takes it.
HeldValue heldValue(const VariableRecord& record) {
  const VariableValue& value = record.value;
  HeldValue held;
  held.count = value.count;
  held.itemName = record.itemName;
  held.description = record.info.description;
  switch (value.kind) {
    case ElementKind::TEXT:
      held.kind = HeldKind::TEXT;
      held.text = value.text != nullptr ? value.text : "";
      break;
    case ElementKind::SIGNED:
      held.kind = HeldKind::SIGNED;
      held.integer = value.integers[0];
      if (value.count >= 2) held.second = value.integers[1];
      break;
    case ElementKind::UNSIGNED:
      held.kind = HeldKind::UNSIGNED;
      held.integer = static_cast<long long>(value.unsignedIntegers[0]);
      break;
    case ElementKind::BOOLEAN:
      held.kind = HeldKind::BOOLEAN;
      held.boolean = value.booleans[0] != 0;
      break;
    case ElementKind::REAL:
      held.kind = record.info.datatype == MPI_FLOAT ? HeldKind::FLOAT : HeldKind::REAL;
      held.real = value.reals[0];
      break;
    default:
      held.kind = HeldKind::OTHER;
      break;
  }
  return held;
}

const char* unverifiedReason(const VariableRecord& record) {
  switch (record.value.state) {
    case ValueState::PER_OBJECT:
      return "is bound to an MPI object: its value cannot be read here";
    case ValueState::UNKNOWN_TYPE:
      return "has a datatype whose value cannot be read here";
    case ValueState::UNWRITTEN:
      return "holds no value the library writes: its value cannot be read here";
    case ValueState::READ:
      return nullptr;
    default:
      return "could not be read";
  }
}

// The words of the variable's list close to a word MPICH refused: MPICH
// takes a listed word exactly as written, and only such a word.
void suggestListedWord(EnvironmentSettings* environment, const LibraryReadings& library,
                       Setting* setting) {
  // A library that died while opening here is never asked again.
  if (!listsWordsInDescriptions(environment->entries.family) || setting->variable < 0 ||
      diedOpening(library)) {
    return;
  }
  // After a refusal the names come from a reading; this process declares
  // the variables read before the refused one, and that one last.
  const Declared& declared = library.declared.list.get()[setting->variable];
  int index = declared.index;
  int count = 0;
  if (index < 0 && !countVariables(&count)) {
    VariableInfo info;
    for (int i = count - 1; i >= 0 && index < 0; --i) {
      if (!readVariable(i, &info) && std::strcmp(info.name, declared.name) == 0) index = i;
    }
  }
  VariableRecord record;
  if (index < 0 || readVariableRecord(index, &record)) return;
  ListedWords words{};
  readListedWords(record.info.description, &words);
  if (words.count == 0) return;
  Suggestions* slot = suggestionSlot(environment);
  if (slot == nullptr) return;
  startSuggestions(slot, setting->value);
  suggestListedWords(slot, record.info.description, words);
  if (slot->count > 0) setting->suggestions = slot;
}

}  // namespace

void judgeSetting(LibraryFamily family, const LibraryReadings& library, Verdicts* verdicts,
                  Setting* setting, int index, CheckSink& printer) {
  VariableRecord record;
  if (readVariableRecord(index, &record)) {
    setting->status = SettingStatus::UNVERIFIED;
    setting->reason = "could not be read";
    return;
  }
  readSettingGate(family, library, verdicts, setting, record.info.description);
  // The check reports what it could not read but goes on: the setting
  // stays unverified rather than ending the check.
  if (Failure failure = readRecordValue(&record)) printer.problem(failure);
  setting->reason = unverifiedReason(record);
  if (setting->reason != nullptr) {
    setting->status = SettingStatus::UNVERIFIED;
    return;
  }
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  setting->held = strdup(valueText(record, buffer));
  if (setting->held == nullptr) {
    setting->status = SettingStatus::UNVERIFIED;
    setting->reason = "could not be read";
    return;
  }
  const HeldValue held = heldValue(record);
  setting->status = statusOf(judgeHeld(setting->value, family, held));
  setting->keptFromVariable = hasDefaultOnlyVariables(family) &&
                              setting->status != SettingStatus::OK &&
                              openMpiReadsWhole(setting->value, held);
}

void judgeReadSetting(Setting* setting, const Declared& declared) {
  if (declared.value == nullptr) {
    setting->status = SettingStatus::UNVERIFIED;
    setting->reason = "could not be read";
    return;
  }
  setting->held = strdup(declared.value);
  setting->status = statusOf(judgeReadText(setting->value, declared.value));
}

// Open MPI's tool interface takes any text for a framework's selection
// (btl, pml, ...), but MPI_Init fails when an included name is no component
// of the framework, or a '^' stands anywhere but first. Before MPI_Init the
// library declares every component it has, whatever the selection, each
// with its FRAMEWORK_COMPONENT_major_version variable.
void judgeComponents(const LibraryReadings& library, Setting* setting, int index, char** text,
                     Suggestions* slot) {
  VariableRecord record;
  if (readVariableRecord(index, &record) ||
      !isFrameworkVariable(record.info.name, record.info.description)) {
    return;
  }
  Components components{};
  for (int i = 0; i < library.declared.count; ++i) {
    considerComponentVariable(&components, record.info.name, library.declared.list.get()[i].name);
  }
  ComponentListVerdict verdict{};
  judgeComponentList(setting->value, components, &verdict);
  char words[NAME_BUFFER_SIZE + 96];
  if (verdict.status == ComponentListStatus::UNKNOWN_COMPONENT) {
    std::snprintf(words, sizeof words, "the %s framework has no component %.*s", record.info.name,
                  static_cast<int>(std::min<size_t>(verdict.itemLength, NAME_BUFFER_SIZE)),
                  verdict.item);
  } else if (verdict.status == ComponentListStatus::MISPLACED_NEGATION) {
    std::snprintf(words, sizeof words, "a '^' may only begin the list");
  } else {
    // Without the framework's components nobody can tell whether MPI_Init
    // will find the ones named.
    if (verdict.status == ComponentListStatus::COMPONENTS_UNKNOWN &&
        setting->status == SettingStatus::OK) {
      setting->status = SettingStatus::UNVERIFIED;
      setting->reason = "names components the library declares none of";
    }
    return;
  }
  std::free(*text);
  *text = strdup(words);
  setting->status = SettingStatus::REFUSED;
  setting->libraryText = *text;
  setting->suggestions = nullptr;
  if (verdict.suggestions.count > 0 && slot != nullptr) {
    *slot = verdict.suggestions;
    setting->suggestions = slot;
  }
}

namespace {

// An empty value of a variable that holds no text: both libraries read it
// as they read 0 (false for a boolean), which need not be the default; the
// words say so, the same for every library. False when it is no such value.
bool judgeEmptyValue(Setting* setting, const ReadVariable& byDefault) {
  if (setting->value[0] != '\0' || byDefault.kind == ReadKind::TEXT) return false;
  if (setting->status != SettingStatus::OK && setting->status != SettingStatus::IGNORED &&
      setting->status != SettingStatus::MISREAD) {
    return false;
  }
  const bool isDefault = std::strcmp(setting->held, byDefault.value) == 0;
  char words[2 * VALUE_TEXT_BUFFER_SIZE];
  std::snprintf(words, sizeof words, "the library reads an empty value as %s, %s%s",
                setting->held, isDefault ? "its default" : "not as its default ",
                isDefault ? "" : byDefault.value);
  std::free(setting->words);
  setting->words = strdup(words);
  setting->reason = setting->words;
  setting->status = isDefault ? SettingStatus::OK : SettingStatus::MISREAD;
  return true;
}

// A list of parameter files set in place of the library's own, none of
// which can be read: the library then reads no parameter file at all, its
// system file included, and says nothing of it. Only a list of absolute
// names is judged; a relative name is looked for along a search path.
bool judgeUnreadableFileList(Setting* setting, const char* variable) {
  if (setting->entry < 0 || std::strcmp(variable, "mca_base_param_files") != 0 ||
      setting->status != SettingStatus::OK || setting->value[0] == '\0') {
    return false;
  }
  for (const char* name = setting->value; *name != '\0';) {
    const size_t length = std::strcspn(name, ",");
    char path[VALUE_TEXT_BUFFER_SIZE];
    if (name[0] != '/' || length >= sizeof path) return false;
    std::memcpy(path, name, length);
    path[length] = '\0';
    if (access(path, R_OK) == 0) return false;
    name += length;
    if (*name == ',') ++name;
  }
  setting->status = SettingStatus::IGNORED;
  setting->reason =
      "no file it names can be read: the library then reads no parameter file at all, its "
      "system file included";
  return true;
}

}  // namespace

void judgeAgainstDefaultReading(const EnvironmentSettings& environment,
                                const LibraryReadings& library, FileSettings* lines,
                                Setting* setting) {
  if (setting->variable < 0 || setting->held == nullptr) return;
  const ReadVariable* read =
      findReadVariable(library.defaults, library.declared.list.get()[setting->variable].name);
  if (read == nullptr || read->value == nullptr) return;
  setting->defaultValue = read->value;
  const char* name = library.declared.list.get()[setting->variable].name;
  const LibraryFamily family = environment.entries.family;
  if (readsParamFiles(family) && namesParamFiles(name)) {
    // The defaults were read with this program's own files of none in
    // place of the library's: its default is what its layout gives.
    setting->defaultValue = nullptr;
    char value[VALUE_TEXT_BUFFER_SIZE];
    const char* home = entryValue(environment.entries.entries, "HOME");
    if (!paramFilesDefault(library.declared, home, name, value, sizeof value)) return;
    char* kept = strdup(value);
    if (kept == nullptr || !lines->copies.blocks.push(kept)) {
      std::free(kept);
      return;
    }
    setting->defaultValue = kept;
    if (judgeUnreadableFileList(setting, name)) return;
  }
  if (judgeEmptyValue(setting, *read)) return;
  // Only a verdict the value alone gave is weighed again: not a refusal, a
  // conflict, nor a value that could not be read.
  Verdict verdict = Verdict::TAKEN;
  if (setting->status == SettingStatus::IGNORED) {
    verdict = Verdict::NOT_TAKEN;
  } else if (setting->status == SettingStatus::UNVERIFIED && setting->reason == nullptr) {
    verdict = Verdict::CANNOT_TELL;
  } else {
    return;
  }
  const bool moved = std::strcmp(setting->held, read->value) != 0;
  // Open MPI keeps the default of a variable that takes only its default,
  // whatever is set, and says so while it opens.
  if (!moved && setting->keptFromVariable) {
    setting->status = SettingStatus::IGNORED;
    setting->reason = DEFAULT_ONLY_WORDS;
    return;
  }
  setting->status = statusOf(judgeAgainstDefault(family, verdict, moved));
}

void judgeOne(EnvironmentSettings* environment, const LibraryReadings& library, Verdicts* verdicts,
              Setting* setting, CheckSink& printer) {
  if (environment->refused.get()[setting->entry]) {
    setting->status = SettingStatus::REFUSED;
    setting->libraryText = environment->refusalText.get()[setting->entry];
    setting->suggestions = nullptr;
    setting->hidden = false;
    suggestListedWord(environment, library, setting);
    return;
  }
  // Past the readings' bound the library's answer is partial: what was not
  // found refused is not judged on a guess.
  if (library.readingsRanOut && !setting->hidden) {
    setting->status = SettingStatus::UNVERIFIED;
    setting->reason = "was not judged: the check's readings ran out";
    setting->suggestions = nullptr;
    return;
  }
  if (setting->variable < 0 || setting->hidden) return;
  const Declared& declared = library.declared.list.get()[setting->variable];
  if (declared.index < 0) {
    judgeReadSetting(setting, declared);
    return;
  }
  const LibraryFamily family = environment->entries.family;
  judgeSetting(family, library, verdicts, setting, declared.index, printer);
  if (!selectsComponents(family)) return;
  Suggestions slot{};
  judgeComponents(library, setting, declared.index, &environment->refusalText.get()[setting->entry],
                  &slot);
  if (setting->suggestions == &slot) {
    Suggestions* kept = suggestionSlot(environment);
    if (kept != nullptr) *kept = slot;
    setting->suggestions = kept;
  }
}
