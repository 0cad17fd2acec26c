#pragma once

#include "nevi_info/base/error/failure.h"
#include "nevi_info/model/ranks_model/readings.h"
#include "nevi_info/model/variables/record.h"

/// Reads what this process compares with the others: the library's version
/// line, the value of every control variable by its own name (read twice,
/// to tell unstable values), and the environment's settings of variables.
/// Variables that launchers give each process its own value of by design
/// are left out. A failed call ends the reading and is kept in the
/// readings, so that the job reports it. Returns that failure, NO_MEMORY
/// when the readings could not be held, or none.
Failure readProcess(const char* const* environment, ProcessReadings* readings);

/// Reads the record's value twice and adds the first reading's text to
/// `texts` at `*first`. `*unstable` is set when the second reading differs,
/// or either found a value the library does not write. False when memory
/// ran out.
bool readValueTwice(VariableRecord* record, TextStore* texts, std::uint32_t* first,
                    bool* unstable);
