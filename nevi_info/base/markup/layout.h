#pragma once

#include <cstddef>
#include <cstdio>

/// Writes a description for a full entry: a newline, the text indented by
/// four spaces, a line break ("\n   ") at each "#", "$" and "@" (not an "@"
/// right after "["), wrapped at 75 characters, cut at the first "@A", and a
/// closing newline. Visits positions up to descLen - 2 and never passes the
/// description's NUL.
void printDescription(std::FILE* stream, const char* description, int descLen);

/// The same after `lead` (`leadLength` bytes): an entry's head and its
/// description go out together, in one write where they fit one.
void printDescription(std::FILE* stream, const char* lead, std::size_t leadLength,
                      const char* description, int descLen);
