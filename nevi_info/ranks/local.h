#pragma once

#include "nevi_info/error/failure.h"
#include "nevi_info/ranks_model/readings.h"

/// Reads what this process compares with the others: the library's version
/// line, the value of every control variable by its own name (read twice,
/// to tell unstable values), and the environment's settings of variables.
/// Variables that launchers give each process its own value of by design
/// are left out. A failed call ends the reading and is kept in the
/// readings, so that the job reports it. Returns that failure, NO_MEMORY
/// when the readings could not be held, or none.
Failure readProcess(const char* const* environment, ProcessReadings* readings);

/// Whether the variable `name` holds a value a launcher gives each process
/// (a rank, a host) by design, so that it differs in every job.
bool isPerProcessVariable(const char* name);
