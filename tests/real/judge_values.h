#pragma once

// What the judge (mpi_init_judge.cpp) printed: each variable's value by
// name, from its "NAME = VALUE" lines.

#include <map>
#include <sstream>
#include <string>

inline std::map<std::string, std::string> valuesOf(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t sign = line.find(" = ");
    if (sign != std::string::npos) values[line.substr(0, sign)] = line.substr(sign + 3);
  }
  return values;
}
