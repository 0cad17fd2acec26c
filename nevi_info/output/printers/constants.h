#pragma once

#include <cstddef>

// The names the output gives the tool interface's constants: the constant's
// name without its prefix ("COUNTER", "MPI_COMM", "USER_BASIC"), so that
// text and JSON name them alike.

/// The name of a performance-variable class, or null for a number that is
/// no class.
const char* performanceClassName(int varClass);
/// The name of an object binding, or null.
const char* bindingName(int binding);
/// The name of a verbosity, or null.
const char* verbosityName(int verbosity);
/// The name of a control variable's scope, or null.
const char* scopeName(int scope);

/// "ordered" or "unordered" for a source's ordering, or null.
const char* orderingName(int ordering);

/// `name` when it is not null, else `value` as a decimal number written into
/// `buffer` (at least 16 bytes): what a library said is never lost.
const char* constantText(const char* name, int value, char* buffer, std::size_t size);
