#pragma once

// Validation of the program's JSON output against the schema it is installed
// with (dist/nevi_info.schema.json), by a real JSON Schema validator, for
// every test that makes the program print a JSON document.

#include <string>

namespace nevi_test {

/// What is wrong with `output`, the bytes a run printed, as one JSON
/// document valid against the program's schema: the validator's findings,
/// one a line (see schema_validator.py), or "" when there is none.
std::string schemaViolations(const std::string& output);

}  // namespace nevi_test
