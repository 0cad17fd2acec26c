#include "nevi_info/library/mpit/session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/library/mpit/pvars.h"

namespace {

// Variables whose handle the library cannot give without dying: Open MPI's
// psm2 transport allocates them on hardware it does not find.
constexpr const char* UNAVAILABLE_PREFIXES[] = {"mtl_psm2_"};

// Handles of more elements than this are left out: their readings would be
// one per peer or per bucket, which a sum over them hides.
constexpr int MAX_SESSION_ELEMENTS = 64;

bool unavailable(const char* name) {
  return std::ranges::any_of(UNAVAILABLE_PREFIXES, [name](const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
  });
}

bool numeric(MPI_Datatype type) {
  return type == MPI_INT || type == MPI_UNSIGNED || type == MPI_UNSIGNED_LONG ||
         type == MPI_UNSIGNED_LONG_LONG || type == MPI_COUNT || type == MPI_DOUBLE;
}

// Element `i` of the values read into `buffer`, as a number.
double element(const void* buffer, MPI_Datatype type, int i) {
  if (type == MPI_INT) return static_cast<const int*>(buffer)[i];
  if (type == MPI_UNSIGNED) return static_cast<const unsigned*>(buffer)[i];
  if (type == MPI_UNSIGNED_LONG) return static_cast<double>(static_cast<const unsigned long*>(buffer)[i]);
  if (type == MPI_COUNT) return static_cast<double>(static_cast<const MPI_Count*>(buffer)[i]);
  if (type == MPI_DOUBLE) return static_cast<const double*>(buffer)[i];
  return static_cast<double>(static_cast<const unsigned long long*>(buffer)[i]);
}

}  // namespace

PerformanceSession::~PerformanceSession() { close(); }

Failure PerformanceSession::open(MPI_Comm communicator) {
  int count = 0;
  if (Failure failure = countPerformanceVariables(&count)) return failure;
  if (Failure failure = checked("MPI_T_pvar_session_create",
                                MPI_T_pvar_session_create(&session_))) {
    return failure;
  }
  open_ = true;
  PerformanceVariableInfo info;
  for (int index = 0; index < count; ++index) {
    if (readPerformanceVariable(index, &info)) continue;
    if (unavailable(info.name) || !numeric(info.datatype)) continue;
    if (info.binding == MPI_T_BIND_NO_OBJECT) {
      keep(index, info, nullptr);
    } else if (info.binding == MPI_T_BIND_MPI_COMM) {
      keep(index, info, &communicator);
    }
  }
  return Failure();
}

void PerformanceSession::keep(int index, const PerformanceVariableInfo& info,
                              MPI_Comm* communicator) {
  SessionVariable variable{};
  std::snprintf(variable.name, sizeof variable.name, "%s", info.name);
  variable.datatype = info.datatype;
  if (MPI_T_pvar_handle_alloc(session_, index, communicator, &variable.handle, &variable.count) !=
      MPI_SUCCESS) {
    return;
  }
  // A continuous variable counts from the start; the others start here.
  const bool started = info.continuous != 0 ||
                       MPI_T_pvar_start(session_, variable.handle) == MPI_SUCCESS;
  if (!started || variable.count < 1 || variable.count > MAX_SESSION_ELEMENTS ||
      !variables_.push(variable)) {
    MPI_T_pvar_handle_free(session_, &variable.handle);
  }
}

bool PerformanceSession::read(std::size_t index, double* value) const {
  const SessionVariable& variable = variables_[index];
  // Room for the widest element type the session keeps.
  unsigned long long buffer[MAX_SESSION_ELEMENTS];
  if (MPI_T_pvar_read(session_, variable.handle, buffer) != MPI_SUCCESS) return false;
  *value = 0;
  for (int i = 0; i < variable.count; ++i) *value += element(buffer, variable.datatype, i);
  return true;
}

void PerformanceSession::close() {
  if (!open_) return;
  for (SessionVariable& variable : variables_) MPI_T_pvar_handle_free(session_, &variable.handle);
  variables_.clear();
  MPI_T_pvar_session_free(&session_);
  open_ = false;
}
