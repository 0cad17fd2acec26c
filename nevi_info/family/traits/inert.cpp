#include "nevi_info/family/traits/inert.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// MPICH 4.0.2 declares the variables of every device and network module,
// built or not, each module's in a category of its own. Nemesis is ch3's
// channel; CH4 holds what ch4 reads whatever its network module.
const DeviceCategory DEVICE_CATEGORIES[] = {
    {"CH3", "ch3"},
    {"NEMESIS", "ch3:nemesis"},
    {"CH4", "ch4"},
    {"CH4_OFI", "ch4:ofi"},
    {"CH4_UCX", "ch4:ucx"},
};

// Device variables that MPICH reads outside its devices, found by searching
// its sources at v4.0.2 for every name (and other name) of each device
// category's variables outside the device's own folder. The launcher,
// hydra, reads the port range from the environment itself
// (src/pm/hydra/ui/mpich/mpiexec.c, with every other name of the variable),
// as the older launchers do (src/pm/util/pmiport.c); it hands every
// process the interface and hostname variables (ui/mpich/utils.c),
// whatever the device. The other names of these variables reach them, so
// they are found through the variable's own name. The hcoll collectives
// (src/mpid/common/hcoll, built only by --with-hcoll) read ch3's switch
// for them under any device.
struct OutsideReader {
  const char* name;
  const char* built;  // what the configure line must hold, or null
};
const OutsideReader READ_OUTSIDE_DEVICES[] = {
    {"MPIR_CVAR_CH3_PORT_RANGE", nullptr},
    {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME", nullptr},
    {"MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE", nullptr},
    {"MPIR_CVAR_CH3_ENABLE_HCOLL", "--with-hcoll"},
};

}  // namespace

const char* const DEFAULT_ONLY_WORDS =
    "the library takes only its default (\"...the user-supplied value was ignored\")";

const DeviceCategory* deviceCategories(int* count) {
  *count = static_cast<int>(sizeof DEVICE_CATEGORIES / sizeof DEVICE_CATEGORIES[0]);
  return DEVICE_CATEGORIES;
}

bool deviceOfVersion(const char* version, char* device, size_t size) {
  static const char LEAD[] = "MPICH Device:";
  const char* at = std::strstr(version, LEAD);
  if (at == nullptr || size == 0) return false;
  at += sizeof LEAD - 1;
  while (*at == ' ' || *at == '\t') ++at;
  size_t length = std::strcspn(at, " \t\r\n");
  if (length == 0) return false;
  if (length >= size) length = size - 1;
  std::memcpy(device, at, length);
  device[length] = '\0';
  return true;
}

bool moduleBuilt(const char* device, const char* module) {
  const size_t length = std::strlen(module);
  return std::strncmp(device, module, length) == 0 &&
         (device[length] == '\0' || device[length] == ':');
}

bool readOutsideDevices(const char* name, const char* version) {
  return std::any_of(std::begin(READ_OUTSIDE_DEVICES), std::end(READ_OUTSIDE_DEVICES),
                     [=](const OutsideReader& reader) {
                       return std::strcmp(reader.name, name) == 0 &&
                              (reader.built == nullptr || std::strstr(version, reader.built) != nullptr);
                     });
}

bool selectionLeavesOut(const char* text, const char* component, size_t length) {
  const bool exclusion = text[0] == '^';
  const char* list = exclusion ? text + 1 : text;
  bool named = false;
  bool any = false;
  for (const char* item = list;;) {
    const char* comma = std::strchr(item, ',');
    const size_t itemLength =
        comma != nullptr ? static_cast<size_t>(comma - item) : std::strlen(item);
    any = any || itemLength > 0;
    named = named || (itemLength == length && std::strncmp(item, component, length) == 0);
    if (comma == nullptr) break;
    item = comma + 1;
  }
  if (!any) return false;
  return exclusion ? named : !named;
}

bool componentOfVariable(const char* name, NameTest isFramework, NameTest isComponent,
                         const void* context, ComponentOf* found) {
  for (const char* first = std::strchr(name, '_'); first != nullptr;
       first = std::strchr(first + 1, '_')) {
    const auto frameworkLength = static_cast<size_t>(first - name);
    if (!isFramework(name, frameworkLength, context)) continue;
    for (const char* second = std::strchr(first + 1, '_'); second != nullptr;
         second = std::strchr(second + 1, '_')) {
      if (!isComponent(name, static_cast<size_t>(second - name), context)) continue;
      found->frameworkLength = frameworkLength;
      found->componentStart = frameworkLength + 1;
      found->componentLength = static_cast<size_t>(second - first - 1);
      return true;
    }
  }
  return false;
}
