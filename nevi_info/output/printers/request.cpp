/*
 * Maps an operation to fixed texts: its name in the JSON document, and the word for one object
 * that it looks up. Both functions return string literals, so callers may keep the pointers and
 * must not free them.
 */
#include "nevi_info/output/printers/request.h"

const char* operationName(Operation operation) {
  switch (operation) {
    case Operation::LOOKUP:
      return "lookup";
    case Operation::CATEGORY_INDEX:
      return "category_index";
    case Operation::CATEGORY_VIEW:
      return "category";
    case Operation::FIND:
      return "find";
    case Operation::CHECK:
      return "check";
    case Operation::CHANGED:
      return "changed";
    case Operation::VERSION:
      return "version";
    case Operation::PVARS:
      return "performance_variables";
    case Operation::EVENTS:
      return "events";
    case Operation::RANKS:
      return "ranks";
    case Operation::SNAPSHOT:
      return "snapshot";
    case Operation::COMPARE:
      return "compare";
    case Operation::RECORD:
      return "record";
    case Operation::HELP:
      return "usage";
    // No default stands here, so a compiler can warn when a new operation lacks a case; LIST
    // leaves the switch for the return below it.
    case Operation::LIST:
      break;
  }
  return "list";
}

const char* objectWord(Operation operation) {
  switch (operation) {
    case Operation::CATEGORY_VIEW:
      return "category";
    case Operation::PVARS:
      return "performance variable";
    case Operation::EVENTS:
      return "event";
    default:
      return "variable";
  }
}
