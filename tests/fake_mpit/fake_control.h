#pragma once

// Control of the fake tool interface for tests that run the program's code
// in their own process. Tests that run the program as a child use the
// environment variables NEVI_FAKE_CATALOG and NEVI_FAKE_LOG instead.

#include <string>
#include <vector>

/// Replaces the catalog with one parsed from `text` (format in README.md) and
/// resets everything else: the call record, the `fail ... after=K` counters,
/// the open tool-interface sessions and control-variable handles. A malformed text aborts the
/// process with its line number on standard error.
void fakeLoadCatalog(const std::string& text);

/// One line per call made since the last load or reset, e.g.
/// "MPI_T_cvar_get_info 3".
const std::vector<std::string>& fakeCalls();
void fakeResetCalls();

/// How many MPI_T_init_thread calls are not yet matched by MPI_T_finalize.
int fakeOpenSessions();

/// How many control-variable handles MPI_T_cvar_handle_alloc gave out that
/// MPI_T_cvar_handle_free has not freed.
int fakeOpenHandles();

/// How many info objects the event and source calls handed out that
/// MPI_Info_free has not freed.
int fakeOpenInfos();
