/*
 * Tells whether setting a variable has no effect in this library, and writes the reason for the
 * user. readUnreadRules comes first and gathers what the library's family needs; unreadByBuild
 * then judges a variable by the devices built in or by its framework's component selection. A
 * condition stated in a variable's description goes separately through readUnreadGate and
 * unreadByGate, which compares it with the value the gate variable holds. Whatever cannot be read
 * or decided yields false, so no variable is reported on a guess.
 */
#include "nevi_info/model/unread/unread.h"

#include <cstdio>
#include <cstring>

#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/model/variables/record.h"
#include "nevi_info/family/verdict/components.h"
#include "nevi_info/family/verdict/gates.h"
#include "nevi_info/family/traits/inert.h"
#include "nevi_info/family/verdict/listed_words.h"

namespace {

// The position of the variable named by `length` bytes of `name` that this
// process declares, or -1.
int declaredHere(const DeclaredNames& names, const char* name, size_t length) {
  // Names arrive as a part of a longer text, so they are copied and terminated for the lookup. One
  // that leaves no room for the terminator is taken as not declared.
  char wanted[NAME_BUFFER_SIZE];
  if (length >= sizeof wanted) return -1;
  std::memcpy(wanted, name, length);
  wanted[length] = '\0';
  const int found = findDeclared(names, wanted);
  // A name can be in the list with a negative index, which means that this process does not
  // declare it.
  return found >= 0 && names.list.get()[found].index >= 0 ? found : -1;
}

bool isDeclaredHere(const char* name, size_t length, const void* context) {
  return declaredHere(*static_cast<const DeclaredNames*>(context), name, length) >= 0;
}

// A component shows in its version variable, FRAMEWORK_COMPONENT_major_version.
bool isComponent(const char* name, size_t length, const void* context) {
  // For "btl_tcp" this looks up "btl_tcp_major_version". A name cut short by the buffer is not
  // looked up, as it could match another variable. Unlike declaredHere, an entry with a negative
  // index counts too.
  char wanted[NAME_BUFFER_SIZE];
  const int written = std::snprintf(wanted, sizeof wanted, "%.*s_major_version",
                                    static_cast<int>(length), name);
  return written > 0 && static_cast<size_t>(written) < sizeof wanted &&
         findDeclared(*static_cast<const DeclaredNames*>(context), wanted) >= 0;
}

// What variable `found` holds in this process, as text; false when it
// cannot be read.
bool heldText(const DeclaredNames& names, int found, VariableRecord* record, char* buffer,
              const char** text) {
  // The calls return nonzero on failure, and their order matters: the value is read into the
  // record the first call filled. A negative `found` is allowed, so a result of declaredHere can
  // be passed straight in.
  if (found < 0 || readVariableRecord(names.list.get()[found].index, record) ||
      readRecordValue(record) || record->value.state != ValueState::READ) {
    return false;
  }
  *text = valueText(*record, buffer);
  return true;
}

// Adds the variables of device category `name` to the rules.
void addCategory(UnreadRules* rules, const char* name, int category) {
  int index = 0;
  CategoryInfo info;
  if (findCategory(name, &index) || readCategory(index, &info) || info.numCvars <= 0) return;
  // unbuilt and unbuiltOf run in parallel and are only appended to. With 10 entries there and 4
  // variables in the category, the new ones take positions 10 to 13.
  const size_t start = rules->unbuilt.size();
  const auto count = static_cast<size_t>(info.numCvars);
  if (!rules->unbuilt.resize(start + count) || !rules->unbuiltOf.resize(start + count) ||
      readCategoryVariables(index, info.numCvars, rules->unbuilt.data() + start)) {
    // Both lists go back to their old length, so a failed category leaves no half-filled entries
    // and the pairs stay aligned.
    rules->unbuilt.truncate(start);
    rules->unbuiltOf.truncate(start);
    return;
  }
  // The position in the deviceCategories() table, from which unreadModule takes the category's
  // name.
  for (size_t i = start; i < start + count; ++i) rules->unbuiltOf[i] = category;
}

bool unreadModule(const UnreadRules& rules, const Declared& variable, char* reason) {
  if (readOutsideDevices(variable.name, linkedLibraryVersion())) return false;
  int count = 0;
  const DeviceCategory* categories = deviceCategories(&count);
  for (size_t i = 0; i < rules.unbuilt.size(); ++i) {
    // Compares the variable's index in the library, not its position in the declared names.
    if (rules.unbuilt[i] != variable.index) continue;
    std::snprintf(reason, UNREAD_REASON_SIZE,
                  "the library is built with %s; %s's variables are not read", rules.device,
                  categories[rules.unbuiltOf[i]].category);
    return true;
  }
  return false;
}

}  // namespace

void readUnreadRules(UnreadRules* rules, const DeclaredNames& names, LibraryFamily family) {
  rules->family = family;
  // Only the pointer is kept, so `names` must outlive the rules.
  rules->names = &names;
  rules->device[0] = '\0';
  // When this or the next check returns, the unbuilt lists get no entries, and unreadModule then
  // finds nothing to report.
  if (!declaresUnbuiltDevices(family)) return;
  const char* version = linkedLibraryVersion();
  if (version == nullptr || !deviceOfVersion(version, rules->device, sizeof rules->device)) return;
  int count = 0;
  const DeviceCategory* categories = deviceCategories(&count);
  for (int c = 0; c < count; ++c) {
    if (!moduleBuilt(rules->device, categories[c].module)) {
      addCategory(rules, categories[c].category, c);
    }
  }
}

// `found` must be a valid position in the names. `selection` and `held` are filled only when a
// component selection is the cause; for an unbuilt device `selection` stays -1.
bool unreadByBuild(const UnreadRules& rules, int found, char* reason, int* selection, char* held,
                   size_t heldSize) {
  *selection = -1;
  const DeclaredNames& names = *rules.names;
  const Declared& variable = names.list.get()[found];
  // The two causes exclude each other: a family that declares the variables of unbuilt devices is
  // judged by the build alone.
  if (declaresUnbuiltDevices(rules.family)) return unreadModule(rules, variable, reason);
  if (!selectsComponents(rules.family)) return false;
  // A framework's selection is the variable of the framework's own name.
  ComponentOf where{};
  if (!componentOfVariable(variable.name, isDeclaredHere, isComponent,
                           &names, &where)) {
    return false;
  }
  // The framework's name is the first part of the variable's own name, so the same text is looked
  // up with a shorter length.
  const int framework = declaredHere(names, variable.name, where.frameworkLength);
  VariableRecord record;
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  const char* text = nullptr;
  // The framework's variable, read for its value, also says it is one.
  if (!heldText(names, framework, &record, buffer, &text) ||
      !isFrameworkVariable(record.info.name, record.info.description) ||
      !selectionLeavesOut(text, variable.name + where.componentStart, where.componentLength)) {
    return false;
  }
  *selection = framework;
  // Copied out, because the record and the buffer end with this call.
  std::snprintf(held, heldSize, "%s", text);
  // The sentence is left open after "by "; `selection` tells the caller which variable completes
  // it.
  std::snprintf(reason, UNREAD_REASON_SIZE, "%.*s %.*s is left out by ",
                static_cast<int>(where.frameworkLength), variable.name,
                static_cast<int>(where.componentLength), variable.name + where.componentStart);
  return true;
}

bool readUnreadGate(const UnreadRules& rules, const char* description, UnreadGate* gate) {
  Gate read{};
  if (!readGate(description, isDeclaredHere, rules.names, &read)) {
    return false;
  }
  *gate = {read.variable, read.variableLength, read.value, read.valueLength, read.mustHold};
  // Copies pointers and lengths, not characters, so the texts they point to must outlive the gate.
  return true;
}

bool unreadByGate(const UnreadRules& rules, const char* name, const UnreadGate& gate,
                  const char* asked, char* reason) {
  const int found = declaredHere(*rules.names, gate.variable, gate.variableLength);
  VariableRecord record;
  char buffer[VALUE_TEXT_BUFFER_SIZE];
  const char* held = nullptr;
  // MPICH reports a text variable's default whatever is set: its value in
  // effect is not known here.
  if (!heldText(*rules.names, found, &record, buffer, &held) ||
      (textReportsDefault(rules.family) && record.info.datatype == MPI_CHAR)) {
    return false;
  }
  char wanted[64];
  // A required value of 64 bytes or more gives no verdict, rather than one based on a shortened
  // word.
  if (gate.valueLength >= sizeof wanted) return false;
  std::snprintf(wanted, sizeof wanted, "%.*s", static_cast<int>(gate.valueLength), gate.value);
  const Gate condition{gate.variable, gate.variableLength, gate.value, gate.valueLength,
                       gate.mustHold};
  ListedWords words{};
  readListedWords(record.info.description, &words);
  // First the value the library holds is judged, together with the position of the wanted word in
  // the description's list of words.
  GateState state =
      gateState(condition, held, listedWordPosition(record.info.description, words, wanted));
  // A word MPICH holds as a number no list maps is still the word that a
  // setting the library took asked for.
  if (state == GateState::CANNOT_TELL && asked != nullptr) {
    // The asked text is judged without a list position, hence the -1, and it replaces `held` so
    // that the reason quotes the value that decided.
    state = gateState(condition, asked, -1);
    held = asked;
  }
  // An open gate and one that still cannot be told both end here without a reason.
  if (state != GateState::SHUT) return false;
  // With mustHold the text reads like "X is read only if G is 1; it holds 0", otherwise like "X is
  // ignored if G is 1; it holds 1". `reason` must have room for UNREAD_REASON_SIZE bytes; longer
  // texts are cut.
  std::snprintf(reason, UNREAD_REASON_SIZE, "%s is %s if %.*s is %s; it holds %s", name,
                gate.mustHold ? "read only" : "ignored", static_cast<int>(gate.variableLength),
                gate.variable, wanted, held);
  return true;
}
