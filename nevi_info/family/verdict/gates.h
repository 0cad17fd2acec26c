#pragma once

#include <cstddef>

// A variable whose own description says it is read only under another
// variable's value: "Only relevant if coll_tuned_use_dynamic_rules is
// true.", "This CVAR is only used when MPIR_CVAR_DEVICE_COLLECTIVES is set
// to \"percoll\".", "... (ignored if NAME is VALUE)". One rule reads them
// all: a lead of the kind "only relevant/used/read/takes effect/effective
// if/when" (the value must hold) or "ignored if/when" (it must not), then a
// name the library declares, " is ", an optional "set to ", and one word
// or quoted word. A comparison ("<= 0"), a name the library does not
// declare ("the PUT flag") or anything else is not read: the verdict then
// stays as it was. Pure.

struct Gate {
  const char* variable;  // points into the description
  size_t variableLength;
  const char* value;  // the word, without quotes, into the description
  size_t valueLength;
  bool mustHold;  // false: the variable is ignored when the value holds
};

/// Reads the first condition of `description` whose name `isDeclared`
/// knows; false when there is none.
bool readGate(const char* description, bool (*isDeclared)(const char*, size_t, const void*),
              const void* context, Gate* gate);

enum class GateState { OPEN, SHUT, CANNOT_TELL };

/// Whether the gate lets its variable be read, the condition's variable
/// holding `held` (its value as text). A boolean word is compared as a
/// boolean, a number as a number, a word with the word the variable holds
/// in any case; a word against a number through `position`, the word's
/// place in the variable's list (-1: not known).
GateState gateState(const Gate& gate, const char* held, int position);
