#pragma once

// Checks on the fake tool interface's call record, one line per call such as
// "MPI_T_cvar_get_info 3", shared by the whole-program tests.

#include <string>
#include <vector>

namespace nevi_test {

/// What is wrong with how a run opened and closed the tool interface, or ""
/// when it made no tool-interface call at all, or opened it once, first, and
/// closed it once, last (or never, when the opening failed).
std::string sessionFault(const std::vector<std::string>& calls);

/// As sessionFault, for a run whose operation has to use the tool interface:
/// a record with no opening is a fault too.
std::string openedSessionFault(const std::vector<std::string>& calls);

/// The lines, each followed by a newline.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace nevi_test
