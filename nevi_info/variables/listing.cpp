/*
 * Walks the control variables by index to list them all, show one by name or search them for a
 * word. Each variable is read into a record, checked against the level and only then handed to the
 * printer. Listing and searching report a failed call through the printer and stop, while the
 * lookup by name returns the error to its caller.
 */
#include "nevi_info/variables/listing.h"

#include <cstring>

#include "nevi_info/markup/tags.h"
#include "nevi_info/mpit/mpit.h"
#include "nevi_info/suggest/suggest.h"
#include "nevi_info/variables/record.h"
#include "nevi_info/variables/scope.h"

namespace {

// Tests one index: -1 when it did not match or the library refused its
// information; otherwise it matched, and the result is that of printing it.
// The match is read again for printing, as every printed variable is.
int matchVariable(Printer& printer, int index, const char* name, Level level,
                  Suggestions* suggestions) {
  VariableInfo info;
  if (readVariable(index, &info) != 0) return -1;
  // Names are offered before the match is tested and without regard to the level, so a suggestion
  // may be a variable that this level hides.
  if (suggestions != nullptr) {
    considerName(suggestions, info.name);
    char alias[NAME_BUFFER_SIZE];
    if (std::strstr(info.description, "Alias") != nullptr &&
        extractAlias(alias, info.description, info.descLen) != 0) {
      considerName(suggestions, alias);
    }
  }
  if (aliasMatches(info.description, name) == 0 && std::strcmp(info.name, name) != 0) return -1;
  return printVariable(printer, index, level);
}

// Whether `text` holds `word`, letters compared in any case.
bool holdsWord(const char* text, const char* word) {
  if (word[0] == '\0') return true;
  // Every start in the text is tried: for "ab" in "aab" the first stops after one letter and the
  // second reaches the end of the word.
  for (; *text != '\0'; ++text) {
    size_t i = 0;
    while (word[i] != '\0' && text[i] != '\0' && foldCase(text[i]) == foldCase(word[i])) ++i;
    if (word[i] == '\0') return true;
  }
  return false;
}

}  // namespace

int printVariable(Printer& printer, int index, Level level) {
  VariableRecord record;
  if (const int rc = readVariableRecord(index, &record); rc != 0) return rc;
  if (!shownAt(level, record.level)) return 0;
  // The value is read only after the level check, so a hidden variable's value is never asked for,
  // and only for printers that show values.
  if (printer.needsValues()) readRecordValue(&record);
  printer.variable(record);
  return 0;
}

int listVariables(Printer& printer, Level level) {
  OperationScope scope(printer, false);
  int count = 0;
  if (const int rc = countVariables(&count); rc != 0) {
    printer.failure("MPI_T_cvar_get_num", rc);
    return rc;
  }
  printer.listingHeading();
  for (int index = 0; index < count; ++index) {
    if (const int rc = printVariable(printer, index, level); rc != 0) {
      printer.failure("MPI_T_cvar_get_info", rc);
      return rc;
    }
  }
  return 0;
}

int showVariable(Printer& printer, const char* name, Level level, Suggestions* suggestions) {
  OperationScope scope(printer, false);
  int count = 0;
  if (const int rc = countVariables(&count); rc != 0) return rc;
  // The search starts only once the count is known; when counting fails, the suggestions are left
  // untouched and must not be read.
  if (suggestions != nullptr) startSuggestions(suggestions, name);
  for (int index = 0; index < count; ++index) {
    // Only -1 lets the walk go on. A match hidden by the level gives 0 and ends it too, so later
    // variables with the same name or alias are not reached.
    if (const int rc = matchVariable(printer, index, name, level, suggestions); rc != -1) {
      return rc;
    }
  }
  return -1;
}

int findVariables(Printer& printer, const char* word, Level level) {
  OperationScope scope(printer, false);
  int count = 0;
  if (const int rc = countVariables(&count); rc != 0) {
    printer.failure("MPI_T_cvar_get_num", rc);
    return rc;
  }
  int shown = 0;
  int aboveExpert = 0;
  int aboveHidden = 0;
  VariableRecord record;
  for (int index = 0; index < count; ++index) {
    if (const int rc = readVariableRecord(index, &record); rc != 0) {
      printer.failure("MPI_T_cvar_get_info", rc);
      return rc;
    }
    if (!holdsWord(record.info.name, word) && !holdsWord(record.shownName, word) &&
        !holdsWord(record.info.description, word)) {
      continue;
    }
    if (!shownAt(level, record.level)) {
      // A variable above the level is always counted in the second tally, and also in the first
      // when expert level would show it. At level 1, matches needing 5 and 8 give 1 and 2.
      if (shownAt(LEVEL_EXPERT, record.level)) ++aboveExpert;
      ++aboveHidden;
      continue;
    }
    if (printer.needsValues()) readRecordValue(&record);
    printer.variable(record);
    ++shown;
  }
  if (shown > 0) return 0;
  // The smaller step is suggested first: in that example the printer gets a count of 1 with "-e".
  // With only a match needing 8, it gets the hidden setting instead.
  if (aboveExpert > 0 && !shownAt(level, LEVEL_EXPERT)) {
    printer.noMatch(word, aboveExpert, "-e");
  } else if (aboveHidden > 0) {
    printer.noMatch(word, aboveHidden, "NEVI_INFO_SHOW_HIDDEN=1");
  } else {
    printer.noMatch(word, 0, nullptr);
  }
  return -1;
}
