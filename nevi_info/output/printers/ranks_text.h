#pragma once

#include <cstdio>

#include "nevi_info/base/json/json.h"
#include "nevi_info/model/ranks_model/report.h"

/// Writes the job-wide comparison as text: when nothing differs, one line
/// such as "4 processes on 2 hosts agree: 1259 variables, 3 settings, Open
/// MPI v4.1.4"; otherwise one block per finding (its severity and what it
/// is about, then each distinct value with the ranks and hosts holding it)
/// and a last line that sums up.
void printRanksReport(std::FILE* out, const JobReport& report);

/// The library as the report names it: the first line of its version text
/// up to the first ",", blanks squeezed ("MPICH Version: 4.0.2", "Open MPI
/// v4.1.4"), into `label` of `size` bytes.
void libraryLabel(const char* versionLine, char* label, std::size_t size);

/// Writes the job-wide comparison as the value of the document's "ranks"
/// member (dist/nevi_info.schema.json).
void writeRanksReport(JsonWriter& json, const JobReport& report);
