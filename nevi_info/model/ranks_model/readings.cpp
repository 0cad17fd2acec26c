/*
 * Collects what one process read, puts it in a fixed order and turns it into bytes and back. A
 * sender calls startReadings, adds variables and settings, sorts, then encodes; digestOf can then
 * stand for the encoded bytes. decodeReadings rebuilds the same structure through the same add
 * calls. Texts live in one store and the records hold positions in it, so a record means nothing
 * without its own readings' `texts`.
 */
#include "nevi_info/model/ranks_model/readings.h"

#include "nevi_info/family/traits/family.h"

#include <algorithm>
#include <cstring>

// The digest function is compiled in from its header: runs that never
// compare processes load nothing for it.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

// Sorts by name; of equal names the one added first (its name stored
// first) comes first. std::stable_sort would ask the C++ runtime for memory.
template <typename T>
void sortByName(Array<T>* items, const TextStore& texts) {
  // Without the tie on position, std::sort could leave equal names in either order, and the pass
  // below might keep the later one.
  std::sort(items->begin(), items->end(), [&](const T& a, const T& b) {
    const int order = std::strcmp(texts.at(a.name), texts.at(b.name));
    return order != 0 ? order < 0 : a.name < b.name;
  });
  // Equal names are now neighbours, so comparing with the last kept item is enough: A, A, B
  // becomes A, B with the first A's value.
  std::size_t kept = 0;
  for (const T& item : *items) {
    if (kept > 0 && std::strcmp(texts.at((*items)[kept - 1].name), texts.at(item.name)) == 0) {
      continue;
    }
    (*items)[kept++] = item;
  }
  items->truncate(kept);
}

}  // namespace

bool startReadings(ProcessReadings* readings, const char* library, const char* failure) {
  return readings->texts.add(library, &readings->library) &&
         readings->texts.add(failure, &readings->failure);
}

bool addVariable(ProcessReadings* readings, const char* name, int scope, std::uint32_t flags,
                 const char* value) {
  // The two zeros are placeholders that the store replaces with positions. The record is pushed
  // last, so a failed add leaves no half-filled variable in the list.
  VariableReading reading{0, 0, scope, flags};
  return readings->texts.add(name, &reading.name) && readings->texts.add(value, &reading.value) &&
         readings->variables.push(reading);
}

// The name comes with its length, so it can be the front part of a longer string.
bool addSetting(ProcessReadings* readings, const char* name, std::size_t nameLength,
                const char* value) {
  SettingReading reading{0, 0};
  return readings->texts.add(name, nameLength, &reading.name) &&
         readings->texts.add(value, &reading.value) && readings->settings.push(reading);
}

void sortReadings(ProcessReadings* readings) {
  sortByName(&readings->variables, readings->texts);
  sortByName(&readings->settings, readings->texts);
}

bool operator==(const Digest& a, const Digest& b) { return a.high == b.high && a.low == b.low; }
// The high half decides and the low half breaks ties, which agrees with == and so suits sorting
// and grouping.
bool operator<(const Digest& a, const Digest& b) {
  return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// Writes the texts themselves, not their positions, as positions depend on the order of adding.
// Call sortReadings before this: the same readings in another order would give other bytes and
// another digest. Each list is preceded by its count, and decodeReadings must read the fields in
// exactly this order.
bool encodeReadings(const ProcessReadings& readings, MessageWriter* message) {
  const TextStore& texts = readings.texts;
  if (!message->text(texts.at(readings.library)) || !message->text(texts.at(readings.failure)) ||
      !message->u32(static_cast<std::uint32_t>(readings.variables.size()))) {
    return false;
  }
  for (const VariableReading& v : readings.variables) {
    // The scope travels as its 32-bit pattern and is read back with i32, so a negative one
    // survives.
    if (!message->text(texts.at(v.name)) || !message->text(texts.at(v.value)) ||
        !message->u32(static_cast<std::uint32_t>(v.scope)) || !message->u32(v.flags)) {
      return false;
    }
  }
  if (!message->u32(static_cast<std::uint32_t>(readings.settings.size()))) return false;
  for (const SettingReading& s : readings.settings) {
    if (!message->text(texts.at(s.name)) || !message->text(texts.at(s.value))) return false;
  }
  return true;
}

// `readings` must be empty, since the adds append to what is there. On false it may hold part of
// the message and should be dropped.
bool decodeReadings(const unsigned char* bytes, std::size_t size, ProcessReadings* readings) {
  MessageReader message(bytes, size);
  const char* library = nullptr;
  const char* failure = nullptr;
  std::size_t length = 0;
  std::uint32_t count = 0;
  if (!message.text(&library, &length) || !message.text(&failure, &length) ||
      !startReadings(readings, library, failure) || !message.u32(&count)) {
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    const char* value = nullptr;
    int scope = 0;
    std::uint32_t flags = 0;
    if (!message.text(&name, &length) || !message.text(&value, &length) || !message.i32(&scope) ||
        !message.u32(&flags) || !addVariable(readings, name, scope, flags, value)) {
      return false;
    }
  }
  if (!message.u32(&count)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    const char* value = nullptr;
    std::size_t nameLength = 0;
    if (!message.text(&name, &nameLength) || !message.text(&value, &length) ||
        !addSetting(readings, name, nameLength, value)) {
      return false;
    }
  }
  // A sender sorts before encoding; sorting again costs little and keeps a
  // message out of order from breaking the merge, which walks names in order.
  sortReadings(readings);
  return message.finished();
}

// The hash is unseeded, so equal bytes give equal digests in different processes.
Digest digestOf(const unsigned char* bytes, std::size_t size) {
  const XXH128_hash_t hash = XXH3_128bits(bytes, size);
  return {hash.high64, hash.low64};
}

// Decided by the name alone; neither scope nor value is looked at, here or in the next function.
bool isPerProcessVariable(const char* name) { return isPerProcessName(name); }

bool isPerJobVariable(const char* name) { return isPerJobName(name); }
