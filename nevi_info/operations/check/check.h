#pragma once

#include <cstdio>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/model/check_model/check_model.h"

/// The environment pre-flight check: every environment entry that sets, or
/// looks meant to set, a control variable of the linked library is judged
/// against the value the library holds and handed to `printer`, sorted by
/// name, followed by the counts. `environment` is a NULL-terminated array
/// of "NAME=VALUE" entries, as `environ`. Returns FINDINGS when a setting
/// has any status but ok and unverified, or a reading gave no answer, the
/// failure when the variables cannot be listed, else none. Settings the
/// library refuses, and names no variable declares, are found by readings
/// of the library in other processes; those the tool interface cannot show
/// taken, by MPI_Init run alone with them (with `initTrial`, every setting
/// judged ok or unverified).
Failure checkEnvironment(CheckSink& printer, const char* const* environment,
                         bool initTrial = false);

/// The reading mode of this program (see nevi_info/readings): opens the
/// tool interface, writes every variable's name and value to `out` and
/// returns the exit status.
int answerReading(std::FILE* out);

/// What answerReading writes after the opening, for a tool interface that
/// is already open and whose opening returned `opening`.
int writeReadingAnswer(std::FILE* out, int opening);
