/*
 * Judges a run from its call record by order and count alone. The lines are first reduced to bare
 * tool-interface function names, then checked for one opening that comes first and one closing
 * that comes last. The first broken rule is returned as text, which tests compare with "".
 */
#include "tests/support/call_record.h"

#include <algorithm>

namespace nevi_test {

std::string sessionFault(const std::vector<std::string>& calls) {
  std::vector<std::string> tool;
  // Cutting at the first space drops arguments and outcome, so "MPI_T_init_thread failed" still
  // counts as the opening. The checks for failure and death below therefore search the full lines
  // in calls.
  for (const std::string& call : calls)
    if (call.starts_with("MPI_T_")) tool.push_back(call.substr(0, call.find(' ')));
  if (tool.empty()) return "";
  const auto count = [&](const char* name) { return std::count(tool.begin(), tool.end(), name); };
  if (count("MPI_T_init_thread") != 1) return "not opened exactly once";
  if (tool.front() != "MPI_T_init_thread") return tool.front() + " before the opening";
  // After a failed opening the interface is never closed: one library dies
  // in MPI_T_finalize then.
  const bool openingFailed = std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
    return call.starts_with("MPI_T_init_thread failed");
  });
  if (openingFailed) return count("MPI_T_finalize") == 0 ? "" : "closed after a failed opening";
  // A library that died after it opened took its process, and the
  // session, with it.
  if (std::find(calls.begin(), calls.end(), "library died") != calls.end()) {
    return count("MPI_T_finalize") == 0 ? "" : "closed after the library died";
  }
  if (count("MPI_T_finalize") != 1) return "not closed exactly once";
  // Exactly one closing exists here, so a different last name means a call followed it.
  if (tool.back() != "MPI_T_finalize") return tool.back() + " after the closing";
  return "";
}

std::string openedSessionFault(const std::vector<std::string>& calls) {
  const bool opened = std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
    return call.starts_with("MPI_T_init_thread");
  });
  return opened ? sessionFault(calls) : "not opened exactly once";
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace nevi_test
