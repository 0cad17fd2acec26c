#pragma once

// The member names of the documents nevi_info writes that a snapshot is
// read back by: the JSON printer writes each object's members under these
// names, and the snapshot reader finds them by the same names. Each list is
// in the order a comparison's report shows the fields; the positions below
// name them, and each name is a constant of its own, so that the printer
// writes it with its length known.

/// The document's arrays of objects, one per kind a snapshot lists.
inline constexpr char VARIABLES_MEMBER[] = "variables";
inline constexpr char CATEGORIES_MEMBER[] = "categories";
inline constexpr char PERFORMANCE_VARIABLES_MEMBER[] = "performance_variables";
inline constexpr char EVENTS_MEMBER[] = "events";

/// A control variable's compared members.
enum VariableMember {
  VARIABLE_VALUE,
  VARIABLE_DEFAULT,
  VARIABLE_DATATYPE,
  VARIABLE_SCOPE,
  VARIABLE_BINDING,
  VARIABLE_VERBOSITY,
  VARIABLE_ENUMERATION,
  VARIABLE_ALIAS,
  VARIABLE_DESCRIPTION,
  VARIABLE_CATEGORIES,
  VARIABLE_MEMBER_COUNT
};
inline constexpr char VARIABLE_VALUE_NAME[] = "value";
inline constexpr char VARIABLE_DEFAULT_NAME[] = "default";
inline constexpr char VARIABLE_DATATYPE_NAME[] = "datatype";
inline constexpr char VARIABLE_SCOPE_NAME[] = "scope";
inline constexpr char VARIABLE_BINDING_NAME[] = "binding";
inline constexpr char VARIABLE_VERBOSITY_NAME[] = "verbosity";
inline constexpr char VARIABLE_ENUMERATION_NAME[] = "enumeration";
inline constexpr char VARIABLE_ALIAS_NAME[] = "alias";
inline constexpr char VARIABLE_DESCRIPTION_NAME[] = "description";
inline constexpr char VARIABLE_CATEGORIES_NAME[] = "categories";
inline constexpr const char* VARIABLE_MEMBERS[VARIABLE_MEMBER_COUNT] = {
    VARIABLE_VALUE_NAME, VARIABLE_DEFAULT_NAME, VARIABLE_DATATYPE_NAME, VARIABLE_SCOPE_NAME, VARIABLE_BINDING_NAME, VARIABLE_VERBOSITY_NAME, VARIABLE_ENUMERATION_NAME, VARIABLE_ALIAS_NAME, VARIABLE_DESCRIPTION_NAME, VARIABLE_CATEGORIES_NAME};

/// A category's compared members.
enum CategoryMember {
  CATEGORY_DESCRIPTION,
  CATEGORY_VARIABLES,
  CATEGORY_SUBCATEGORIES,
  CATEGORY_PERFORMANCE_VARIABLES,
  CATEGORY_EVENTS,
  CATEGORY_MEMBER_COUNT
};
inline constexpr char CATEGORY_DESCRIPTION_NAME[] = "description";
inline constexpr char CATEGORY_VARIABLES_NAME[] = "variables";
inline constexpr char CATEGORY_SUBCATEGORIES_NAME[] = "subcategories";
inline constexpr char CATEGORY_PERFORMANCE_VARIABLES_NAME[] = "performance_variables";
inline constexpr char CATEGORY_EVENTS_NAME[] = "events";
inline constexpr const char* CATEGORY_MEMBERS[CATEGORY_MEMBER_COUNT] = {
    CATEGORY_DESCRIPTION_NAME, CATEGORY_VARIABLES_NAME, CATEGORY_SUBCATEGORIES_NAME, CATEGORY_PERFORMANCE_VARIABLES_NAME, CATEGORY_EVENTS_NAME};

/// A performance variable's compared members.
enum PerformanceMember {
  PERFORMANCE_CLASS,
  PERFORMANCE_DATATYPE,
  PERFORMANCE_BINDING,
  PERFORMANCE_VERBOSITY,
  PERFORMANCE_READONLY,
  PERFORMANCE_CONTINUOUS,
  PERFORMANCE_ATOMIC,
  PERFORMANCE_ENUMERATION,
  PERFORMANCE_DESCRIPTION,
  PERFORMANCE_MEMBER_COUNT
};
inline constexpr char PERFORMANCE_CLASS_NAME[] = "class";
inline constexpr char PERFORMANCE_DATATYPE_NAME[] = "datatype";
inline constexpr char PERFORMANCE_BINDING_NAME[] = "binding";
inline constexpr char PERFORMANCE_VERBOSITY_NAME[] = "verbosity";
inline constexpr char PERFORMANCE_READONLY_NAME[] = "readonly";
inline constexpr char PERFORMANCE_CONTINUOUS_NAME[] = "continuous";
inline constexpr char PERFORMANCE_ATOMIC_NAME[] = "atomic";
inline constexpr char PERFORMANCE_ENUMERATION_NAME[] = "enumeration";
inline constexpr char PERFORMANCE_DESCRIPTION_NAME[] = "description";
inline constexpr const char* PERFORMANCE_MEMBERS[PERFORMANCE_MEMBER_COUNT] = {
    PERFORMANCE_CLASS_NAME, PERFORMANCE_DATATYPE_NAME, PERFORMANCE_BINDING_NAME, PERFORMANCE_VERBOSITY_NAME, PERFORMANCE_READONLY_NAME, PERFORMANCE_CONTINUOUS_NAME, PERFORMANCE_ATOMIC_NAME, PERFORMANCE_ENUMERATION_NAME, PERFORMANCE_DESCRIPTION_NAME};

/// An event type's compared members.
enum EventMember {
  EVENT_BINDING,
  EVENT_VERBOSITY,
  EVENT_ELEMENTS,
  EVENT_ENUMERATION,
  EVENT_DESCRIPTION,
  EVENT_MEMBER_COUNT
};
inline constexpr char EVENT_BINDING_NAME[] = "binding";
inline constexpr char EVENT_VERBOSITY_NAME[] = "verbosity";
inline constexpr char EVENT_ELEMENTS_NAME[] = "elements";
inline constexpr char EVENT_ENUMERATION_NAME[] = "enumeration";
inline constexpr char EVENT_DESCRIPTION_NAME[] = "description";
inline constexpr const char* EVENT_MEMBERS[EVENT_MEMBER_COUNT] = {
    EVENT_BINDING_NAME, EVENT_VERBOSITY_NAME, EVENT_ELEMENTS_NAME, EVENT_ENUMERATION_NAME, EVENT_DESCRIPTION_NAME};
