/*
 * Finds a condition such as "only relevant if NAME is VALUE" in a variable's description and
 * decides whether the value in effect meets it. readGate tries each lead at each word start, and
 * readAt and readValue take the name and value as slices of the description, which must therefore
 * outlive the Gate. gateState later copies the value, compares it through valueHolds and applies
 * the lead's sense.
 */
#include "nevi_info/family/verdict/gates.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "nevi_info/family/verdict/values.h"

namespace {

struct Lead {
  const char* words;
  bool mustHold;
};

// Each lead ends with its "if " or "when ": the variable's name follows.
const Lead LEADS[] = {
    {"only relevant if ", true},      {"only relevant when ", true},
    {"only used if ", true},          {"only used when ", true},
    {"only read if ", true},          {"only read when ", true},
    {"only takes effect if ", true},  {"only takes effect when ", true},
    {"only effective if ", true},     {"only effective when ", true},
    {"effective only if ", true},     {"effective only when ", true},
    {"ignored unless ", true},        {"ignored if ", false},
    {"ignored when ", false},
};

// The cast matters: isalnum is undefined for a negative char, which bytes beyond ASCII can be.
bool isNameCharacter(char ch) {
  return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_';
}

bool startsWith(const char* text, const char* lead) {
  return strncasecmp(text, lead, std::strlen(lead)) == 0;
}

// The word after NAME: " is ", an optional "set to ", then a word or a
// quoted word that ends the clause.
bool readValue(const char* after, Gate* gate) {
  if (!startsWith(after, " is ")) return false;
  const char* value = after + 4;
  if (startsWith(value, "set to ")) value += 7;
  const bool quoted = *value == '"' || *value == '\'';
  if (quoted) ++value;
  size_t length = 0;
  while (isNameCharacter(value[length]) || value[length] == '-' || value[length] == '.') {
    ++length;
  }
  // A sentence's full stop is no part of the word.
  while (length > 0 && value[length - 1] == '.') --length;
  if (length == 0) return false;
  const char end = value[length];
  // A quoted word must close with the mark that opened it, found at value[-1]. An unquoted one
  // must stop at the text's end, a blank or closing punctuation: "0)" gives "0", while "5%" is
  // refused.
  if (quoted ? end != value[-1] : (end != '\0' && std::strchr(" .,;)", end) == nullptr)) {
    return false;
  }
  gate->value = value;
  gate->valueLength = length;
  return true;
}

bool readAt(const char* at, const Lead& lead, bool (*isDeclared)(const char*, size_t, const void*),
            const void* context, Gate* gate) {
  const char* name = at + std::strlen(lead.words);
  size_t length = 0;
  while (isNameCharacter(name[length])) ++length;
  // readValue runs last and writes only on success, so a failed attempt leaves the gate untouched
  // for the next lead.
  if (length == 0 || !isDeclared(name, length, context) || !readValue(name + length, gate)) {
    return false;
  }
  gate->variable = name;
  gate->variableLength = length;
  gate->mustHold = lead.mustHold;
  return true;
}

bool wholeInteger(const char* text, long long* value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  *value = std::strtoll(text, &end, 10);
  return *end == '\0';
}

// Whether the condition's value holds for the value `held`.
GateState valueHolds(const char* wanted, const char* held, int position) {
  const int wantedBoolean = anyLibraryBoolean(wanted);
  const int heldBoolean = anyLibraryBoolean(held);
  // Booleans go first so that "1" and "true" agree, which neither the number nor the word
  // comparison would find.
  if (wantedBoolean >= 0 && heldBoolean >= 0) {
    return wantedBoolean == heldBoolean ? GateState::OPEN : GateState::SHUT;
  }
  long long wantedNumber = 0;
  long long heldNumber = 0;
  const bool wantedIsNumber = wholeInteger(wanted, &wantedNumber);
  const bool heldIsNumber = wholeInteger(held, &heldNumber);
  if (wantedIsNumber && heldIsNumber) {
    return wantedNumber == heldNumber ? GateState::OPEN : GateState::SHUT;
  }
  if (strcasecmp(wanted, held) == 0) return GateState::OPEN;
  // With "percoll" wanted, "2" held and position 2, the gate is open; with "0" held it is shut.
  if (!wantedIsNumber && heldIsNumber) {
    if (position < 0) return GateState::CANNOT_TELL;
    return position == heldNumber ? GateState::OPEN : GateState::SHUT;
  }
  // Two different words are a plain mismatch, but a number wanted against a word held has no
  // common measure.
  return heldIsNumber || wantedIsNumber ? GateState::CANNOT_TELL : GateState::SHUT;
}

}  // namespace

bool readGate(const char* description, bool (*isDeclared)(const char*, size_t, const void*),
              const void* context, Gate* gate) {
  for (const char* at = description; *at != '\0'; ++at) {
    // A lead starts a word: "reignored if" is no lead.
    if (at != description && isNameCharacter(at[-1])) continue;
    for (const Lead& lead : LEADS) {
      // A lead whose name or value cannot be read does not end the search; a later condition may
      // still be found.
      if (startsWith(at, lead.words) && readAt(at, lead, isDeclared, context, gate)) return true;
    }
  }
  return false;
}

GateState gateState(const Gate& gate, const char* held, int position) {
  char wanted[64];
  // The slice has no terminator, so it is copied; 64 characters or more would not fit with one.
  if (gate.valueLength >= sizeof wanted) return GateState::CANNOT_TELL;
  std::memcpy(wanted, gate.value, gate.valueLength);
  wanted[gate.valueLength] = '\0';
  const GateState state = valueHolds(wanted, held, position);
  // For "ignored if mpi_x is 0" with "0" held, valueHolds says OPEN and the result is SHUT.
  // CANNOT_TELL has no opposite and passes unchanged.
  if (state == GateState::CANNOT_TELL || gate.mustHold) return state;
  return state == GateState::OPEN ? GateState::SHUT : GateState::OPEN;
}
