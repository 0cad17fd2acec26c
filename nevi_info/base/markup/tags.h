#pragma once

#include <cstddef>
#include <cstdio>

/// Copies the value of the first alias tag of `description` ("@Alias:# NAME",
/// or any tag whose name is a beginning of "Alias:") into `name`, cut to 255
/// characters and NUL-terminated. Returns 1 when such a tag exists, else 0 and
/// leaves `name` untouched. `name` must hold 256 characters. The scan visits
/// positions 1 to descLen - 2 and never passes the description's NUL.
int extractAlias(char* name, const char* description, int descLen);

/// Where the value of the first Default tag of `description` lies (any tag
/// whose name is a beginning of "Default:"): `*start` is the offset of its
/// first character and `*length` its length; it ends at a line end or the
/// text's NUL. Returns true when such a tag exists, else false with both 0.
/// Scans like extractAlias.
bool findDefault(const char* description, int descLen, int* start, int* length);

/// Writes the default-value cell of a short-table row: the value of each
/// Default tag (any tag whose name is a beginning of "Default:") as "%-12s";
/// "not defined" as "%-12s" once, when the text "@Default:#" is nowhere in the
/// description and the scan closes no tag or closes some other tag; then one
/// space. Scans like extractAlias and never changes the description.
void printDefault(std::FILE* stream, const char* description, int descLen);

/// What printDefault writes for a description that holds no "@" at all, as
/// most do: the cell of "not defined" and its space.
constexpr char UNTAGGED_DEFAULT_CELL[] = "not defined  ";

/// 1 when the first "@Alias:# " + name (name cut to 256 characters) in the
/// description is followed by the end of the text or a space, else 0.
int aliasMatches(const char* description, const char* name);
