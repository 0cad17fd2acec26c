#pragma once

#include <cstddef>

// Which variables a library, as built and configured, never reads: facts
// of each family, kept in the family room with its other facts, known
// here, not asked. Pure: the caller reads the
// library's version text, categories and selections and hands them over.

// ---- MPICH: devices and network modules

/// A category whose variables only one device or network module reads:
/// `module` as the version text names what was built ("ch3",
/// "ch3:nemesis", "ch4:ofi").
struct DeviceCategory {
  const char* category;
  const char* module;
};

/// MPICH's device categories, `count` of them.
const DeviceCategory* deviceCategories(int* count);

/// The device the version text names after "MPICH Device:" ("ch4:ucx"),
/// copied into `device` (`size` bytes); false when it names none.
bool deviceOfVersion(const char* version, char* device, size_t size);

/// Whether a library built with `device` reads the variables of `module`:
/// the module is the device or a part of it ("ch4" of "ch4:ucx").
bool moduleBuilt(const char* device, const char* module);

/// Whether a part of MPICH outside its devices reads the device's variable
/// `name` (its own name) whatever the device, in the library whose version
/// text is `version` (its configure line says what was built beside the
/// device): such a setting is never inert.
bool readOutsideDevices(const char* name, const char* version);

// ---- Open MPI: component selections

/// Whether a framework's selection `text` ("a,b", or "^a,b") leaves
/// `component` (`length` bytes) out: named in an exclusion, or missing
/// from a list that includes. An empty selection leaves nothing out.
bool selectionLeavesOut(const char* text, const char* component, size_t length);

/// Where a variable named FRAMEWORK_COMPONENT_rest belongs: the lengths of
/// its framework and component, found with `isFramework` and `isComponent`
/// (which the caller answers from what the library declares); false when
/// the name is no component's variable.
struct ComponentOf {
  size_t frameworkLength;
  size_t componentStart;
  size_t componentLength;
};
using NameTest = bool (*)(const char* name, size_t length, const void* context);
bool componentOfVariable(const char* name, NameTest isFramework, NameTest isComponent,
                         const void* context, ComponentOf* found);

/// Open MPI's own words when a setting meets a variable that takes only
/// its default.
extern const char* const DEFAULT_ONLY_WORDS;
