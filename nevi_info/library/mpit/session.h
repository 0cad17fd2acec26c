#pragma once

// A performance-variable session over the whole run of an application, for
// the recorder alone: the program itself reads what the library declares,
// never the variables' values.

#include <mpi.h>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/base/memory/array.h"
#include "nevi_info/library/mpit/records.h"

/// One variable of the session, with the handle its values are read through.
struct SessionVariable {
  char name[NAME_BUFFER_SIZE];
  MPI_T_pvar_handle handle;
  MPI_Datatype datatype;
  int count;  // elements of the handle
};

/// A session with a handle, started where the variable needs it, for every
/// performance variable that can have one: bound to nothing or to
/// `communicator`, of a numeric type. What cannot be had is left out, never
/// the whole session.
class PerformanceSession {
 public:
  PerformanceSession() = default;
  ~PerformanceSession();
  PerformanceSession(const PerformanceSession&) = delete;
  PerformanceSession& operator=(const PerformanceSession&) = delete;
  PerformanceSession(PerformanceSession&&) = delete;
  PerformanceSession& operator=(PerformanceSession&&) = delete;

  /// Creates the session and its handles; the tool interface is open.
  /// Returns the failed call that left no session, or none.
  Failure open(MPI_Comm communicator);
  const Array<SessionVariable>& variables() const { return variables_; }
  /// The sum of the elements of variable `index` now, into `*value`; false
  /// when it cannot be read.
  bool read(std::size_t index, double* value) const;
  /// Frees the handles and the session, before the tool interface closes.
  void close();

 private:
  void keep(int index, const PerformanceVariableInfo& info, MPI_Comm* communicator);

  bool open_ = false;
  MPI_T_pvar_session session_{};
  Array<SessionVariable> variables_;
};
