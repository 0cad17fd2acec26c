#include "nevi_info/operations/views/listing.h"

#include <cstring>

#include "nevi_info/base/markup/tags.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/model/variables/record.h"
#include "nevi_info/operations/views/scope.h"

namespace {

// What only the printers that show every detail need beside the values:
// where the Default tag's value lies, and the variable's categories. Kept
// out of handOver, so that the views of the other printers run as before.
[[gnu::noinline]] void addDetails(const PrinterNeeds& needs, const Membership* membership,
                                  VariableRecord* record) {
  // Every field is written, so that a printer that needs only one of the
  // two reads the other as absent.
  int start = 0;
  record->defaultLength = 0;
  record->defaultStart =
      needs.defaults && findDefault(record->info.description, record->info.descLen, &start,
                                    &record->defaultLength)
          ? start
          : -1;
  record->categoryTable = nullptr;
  record->categories = nullptr;
  record->categoryCount = 0;
  if (membership != nullptr) {
    record->categoryTable = membership->categories;
    record->categories = categoriesOf(*membership, record->index, &record->categoryCount);
  }
}

// Reads what the printer needs of a variable the level shows, and hands it
// over. A value or an enumeration that cannot be read is part of the record.
void handOver(const VariableOutput& output, VariableRecord* record) {
  const PrinterNeeds& needs = output.needs;
  if (needs.datatypes) nameDatatype(record);
  if (needs.values) (void)readRecordValue(record);
  if (needs.enumerations) (void)readEnumerationItems(record);
  if (needs.defaults || output.membership != nullptr) {
    addDetails(needs, output.membership, record);
  }
  output.printer.variable(*record);
}

// Whether variable `index` is the one named: by its own name or its alias.
// Its names are offered as suggestions on the way. A variable whose
// information the library refuses is passed over.
bool isNamed(int index, const char* name, Suggestions* suggestions) {
  VariableInfo info;
  if (readVariable(index, &info)) return false;
  considerName(suggestions, info.name);
  char alias[NAME_BUFFER_SIZE];
  if (std::strstr(info.description, "Alias") != nullptr &&
      extractAlias(alias, info.description, info.descLen) != 0) {
    considerName(suggestions, alias);
  }
  return aliasMatches(info.description, name) != 0 || std::strcmp(info.name, name) == 0;
}

// A lookup that a failed call ended finds nothing, with the call's code.
Failure notFound(const Failure& failed, Suggestions* suggestions) {
  Failure failure = failed;
  failure.kind = FailureKind::NOT_FOUND;
  suggestions->count = 0;
  return failure;
}

}  // namespace

Failure printVariable(const VariableOutput& output, int index, Level level) {
  VariableRecord record;
  if (Failure failure = readVariableRecord(index, &record)) return failure;
  if (shownAt(level, record.level)) handOver(output, &record);
  return Failure();
}

Failure listVariables(Printer& printer, Level level) {
  OperationScope scope(printer, false);
  int count = 0;
  if (Failure failure = countVariables(&count)) return failure;
  printer.listingHeading();
  const VariableOutput output{printer, printer.needs(), scope.membership()};
  for (int index = 0; index < count; ++index) {
    if (Failure failure = printVariable(output, index, level)) return failure;
  }
  return Failure();
}

Failure showVariable(Printer& printer, const char* name, Level level, Suggestions* suggestions) {
  OperationScope scope(printer, false);
  startSuggestions(suggestions, name);
  int count = 0;
  if (Failure failure = countVariables(&count)) return notFound(failure, suggestions);
  for (int index = 0; index < count; ++index) {
    if (!isNamed(index, name, suggestions)) continue;
    // The match is read again for printing, as every printed variable is.
    const VariableOutput output{printer, printer.needs(), scope.membership()};
    if (Failure failure = printVariable(output, index, level)) {
      return notFound(failure, suggestions);
    }
    return Failure();
  }
  return makeFailure(FailureKind::NOT_FOUND);
}

Failure findVariables(Printer& printer, const char* word, Level level) {
  OperationScope scope(printer, false);
  int count = 0;
  if (Failure failure = countVariables(&count)) return failure;
  const VariableOutput output{printer, printer.needs(), scope.membership()};
  int shown = 0;
  int aboveExpert = 0;
  int aboveHidden = 0;
  VariableRecord record;
  for (int index = 0; index < count; ++index) {
    if (Failure failure = readVariableRecord(index, &record)) return failure;
    if (!holdsWord(record.info.name, word) && !holdsWord(record.shownName, word) &&
        !holdsWord(record.info.description, word)) {
      continue;
    }
    if (!shownAt(level, record.level)) {
      if (shownAt(LEVEL_EXPERT, record.level)) ++aboveExpert;
      ++aboveHidden;
      continue;
    }
    handOver(output, &record);
    ++shown;
  }
  if (shown > 0) return Failure();
  if (aboveExpert > 0 && !shownAt(level, LEVEL_EXPERT)) {
    return makeFailure(FailureKind::NO_MATCH, "-e", aboveExpert);
  }
  if (aboveHidden > 0) return makeFailure(FailureKind::NO_MATCH, "NEVI_INFO_SHOW_HIDDEN=1", aboveHidden);
  return makeFailure(FailureKind::NO_MATCH);
}
