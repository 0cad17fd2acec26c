#pragma once

/// Writes `number` into `text` (32 bytes) in the shortest "%g" form that
/// reads back to the same double, or to the same float when `asFloat` is
/// set; returns `text`. Both the values view and the JSON writer use it, so
/// a value reads the same in both.
const char* formatShortestReal(double number, char* text, bool asFloat = false);
