#pragma once

// The record every phase of the check judges: one setting, from the
// environment or a parameter file. Private to the check.

#include <cstddef>

#include "nevi_info/base/suggest/suggest.h"
#include "nevi_info/family/verdict/judging.h"
#include "nevi_info/model/check_model/check_model.h"

/// One setting as the check judges it: an environment entry or a
/// parameter file's line.
struct Setting {
  const char* name;  // NUL-terminated
  size_t nameLength;
  const char* value;
  int entry;                    // position in the environment, or -1 for a file's line
  const SettingPrefix* prefix;  // null: the name is a variable's own name
  size_t stem;                  // where the name's rest after its prefix starts
  const char* meant;            // the rest a misspelt prefix meant, or null
  int variable;                 // position in the declared names, or -1
  SettingStatus status;
  char* held;  // the library's value as text, owned
  const char* reason;
  int conflictWith;  // position in the settings list, or -1
  Suggestions* suggestions;
  const char* defaultValue;  // from the reading without any setting, or null
  const char* libraryText;   // the library's words on a refusal, or null
  const char* reached;       // the variable one of the family's other names reaches
  bool launcher;             // set by the launcher that started this process
  const char* place;         // FILE:LINE of a parameter file's setting, or null
  bool hidden;  // a name under a shared prefix, not reported unless it proves to be a setting
  char* words;  // a reason written for this setting, owned, or null
  // Open MPI holds something else than a text it reads whole: the variable
  // takes only its default if it still holds that.
  bool keptFromVariable;
  // The condition the variable's description puts on another variable's
  // value, read where the variable is judged: its name and the word that
  // must hold (or, with gateMustHold false, must not), owned by the check;
  // null when it has none the rule reads.
  const char* gateVariable;
  const char* gateValue;
  bool gateMustHold;
};
