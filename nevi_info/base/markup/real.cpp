/*
 * Tries precisions upwards and stops at the first text that reads back equal; 17 digits are enough
 * for any finite double.
 */
#include "nevi_info/base/markup/real.h"

#include <cstdio>
#include <cstdlib>

const char* formatShortestReal(double number, char* text, bool asFloat) {
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, 32, "%.*g", precision, number);
    const double back = std::strtod(text, nullptr);
    if (asFloat ? static_cast<float>(back) == static_cast<float>(number) : back == number) break;
  }
  return text;
}
