/*
 * Collects the component names of one framework from the variables declared for it, then judges a
 * selection text against them. A caller starts with a zeroed Components, passes each variable name
 * through considerComponentVariable, and only then calls judgeComponentList, whose answer depends
 * on the table being filled. The verdict's item points into the judged text, which must outlive
 * it.
 */
#include "nevi_info/family/verdict/components.h"

#include <cstring>

namespace {

// Names that are empty, longer than 63 characters, already present or beyond the 64th are dropped
// without a sign to the caller.
void addComponent(Components* components, const char* name, size_t length) {
  if (length == 0 || length > MAX_COMPONENT_NAME) return;
  for (int i = 0; i < components->count; ++i) {
    if (std::strlen(components->names[i]) == length &&
        std::strncmp(components->names[i], name, length) == 0) {
      return;
    }
  }
  if (components->count >= MAX_COMPONENTS) return;
  std::memcpy(components->names[components->count], name, length);
  components->names[components->count][length] = '\0';
  ++components->count;
}

// `text` with `framework` and a '_' in front; returns what follows, or null.
const char* afterFramework(const char* text, const char* framework) {
  const size_t length = std::strlen(framework);
  // The '_' keeps "btlx_tcp_major_version" out of btl. Reading text[length] stays within the
  // string, as the match before it proved that many characters.
  if (std::strncmp(text, framework, length) != 0 || text[length] != '_') return nullptr;
  return text + length + 1;
}

bool isComponent(const Components& components, const char* name, size_t length) {
  for (int i = 0; i < components.count; ++i) {
    if (std::strlen(components.names[i]) == length &&
        std::strncmp(components.names[i], name, length) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool isFrameworkVariable(const char* name, const char* description) {
  static const char LEAD[] = "Default selection set of components for the ";
  if (std::strncmp(description, LEAD, sizeof LEAD - 1) != 0) return false;
  const char* rest = description + sizeof LEAD - 1;
  const size_t length = std::strlen(name);
  // The name must fill the whole gap before " framework": "bt" fails on the btl description
  // because "l framework" follows it.
  return length > 0 && std::strncmp(rest, name, length) == 0 &&
         std::strncmp(rest + length, " framework", 10) == 0;
}

void considerComponentVariable(Components* components, const char* framework,
                               const char* variableName) {
  static const char SUFFIX[] = "_major_version";
  const char* component = afterFramework(variableName, framework);
  if (component == nullptr) return;
  const size_t length = std::strlen(component);
  const size_t suffixLength = sizeof SUFFIX - 1;
  // "btl__major_version" leaves just the suffix, hence no name. The length test also keeps the
  // subtraction from wrapping below zero.
  if (length <= suffixLength || std::strcmp(component + length - suffixLength, SUFFIX) != 0) {
    return;
  }
  addComponent(components, component, length - suffixLength);
}

void judgeComponentList(const char* text, const Components& components,
                        ComponentListVerdict* verdict) {
  *verdict = {};
  verdict->exclusion = text[0] == '^';
  const char* list = verdict->exclusion ? text + 1 : text;
  // This comes before any name is looked at, so a misplaced '^' wins over an unknown component.
  if (std::strchr(list, '^') != nullptr) {
    verdict->status = ComponentListStatus::MISPLACED_NEGATION;
    verdict->item = std::strchr(list, '^');
    verdict->itemLength = 1;
    return;
  }
  bool named = false;
  for (const char* item = list;;) {
    const char* comma = std::strchr(item, ',');
    const size_t length = comma != nullptr ? static_cast<size_t>(comma - item) : std::strlen(item);
    if (length > 0) {
      named = true;
      if (components.count > 0 && !isComponent(components, item, length) &&
          verdict->item == nullptr) {
        verdict->item = item;
        verdict->itemLength = length;
      }
    }
    if (comma == nullptr) break;
    item = comma + 1;
  }
  // A list without names, "" or "^", stays FINE even when no components are known.
  if (named && components.count == 0) {
    verdict->status = ComponentListStatus::COMPONENTS_UNKNOWN;
    return;
  }
  if (verdict->item == nullptr) return;
  if (!verdict->exclusion) verdict->status = ComponentListStatus::UNKNOWN_COMPONENT;
  char wanted[MAX_SUGGESTED_NAME + 1];
  // A name too long for the buffer is not cut but replaced by an empty one, and gets no
  // suggestions.
  const size_t shown = verdict->itemLength < sizeof wanted ? verdict->itemLength : 0;
  std::memcpy(wanted, verdict->item, shown);
  wanted[shown] = '\0';
  startSuggestions(&verdict->suggestions, wanted);
  if (shown == 0) return;
  for (int i = 0; i < components.count; ++i) {
    considerName(&verdict->suggestions, components.names[i]);
  }
}
