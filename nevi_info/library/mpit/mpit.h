#pragma once

// The only place that speaks to the MPI library. Every other folder reads
// variables and categories through the records and calls below, so buffer
// sizes, NUL-termination and the open/close pairing are decided once, here.

#include <mpi.h>

#include <cstddef>

#include "nevi_info/base/error/failure.h"
#include "nevi_info/library/mpit/records.h"

/// Opens the tool interface for one operation (MPI_T_init_thread at
/// MPI_THREAD_SINGLE) and closes it with MPI_T_finalize when the operation
/// leaves, whatever path it leaves by. A library that refuses the opening
/// (a setting it cannot read) may still answer, with the variables it
/// declared before it stopped; after such a refusal the interface is left
/// open, since Open MPI dies in MPI_T_finalize then (a division by zero in
/// its component release) and the process ends soon after anyway.
///
/// With CrashNotice::SAY, a library that dies while it opens (of a setting
/// it cannot survive) leaves one line on standard error that says so and
/// points to `nevi_info -check`; the process still ends of the same signal.
/// Only the opening is watched, and a handler the library installs there
/// stays. With CrashNotice::SURVIVE, such a death leaves the opening
/// instead (`crashed()` names the signal), and the library, whose state is
/// then anything, must not be called again by this process. A library that
/// calls exit() while it opens ends the process with its own status: with
/// CrashNotice::SAY, a line on standard error says so first.
enum class CrashNotice { NONE, SAY, SURVIVE };

class ToolSession {
 public:
  explicit ToolSession(CrashNotice notice = CrashNotice::NONE);
  ~ToolSession();
  ToolSession(const ToolSession&) = delete;
  ToolSession& operator=(const ToolSession&) = delete;
  ToolSession(ToolSession&&) = delete;
  ToolSession& operator=(ToolSession&&) = delete;

  /// MPI_T_init_thread's result: 0, or the library's code for the refusal.
  int opening() const { return opening_; }
  /// The signal the library died of while opening (CrashNotice::SURVIVE),
  /// or 0.
  int crashed() const { return crashed_; }
  /// The status the library ended a child of this process with, by calling
  /// exit() while it opened (CrashNotice::SURVIVE), or 0.
  int exited() const { return exited_; }

 private:
  int opening_;
  int crashed_ = 0;
  int exited_ = 0;
};

/// The library died of `signal` in a child of this process that had this
/// process's settings (the check runs in such a child): from then on a
/// session that survives a crash opens nothing and reports that death, as
/// if the library had died in it.
void libraryDiedInChild(int signal);

/// The library ended such a child by calling exit(`status`) while it
/// opened: from then on a session that survives a crash opens nothing and
/// reports that end (`exited()`).
void libraryExitedInChild(int status);

/// Whether this process is inside the library's opening now: an exit()
/// called then is the library's own.
bool libraryOpeningNow();

/// The result of the last MPI_T_init_thread of this process that failed,
/// or 0: a view that read what the library still answered leaves the
/// refusal for the run to report.
int lastOpeningFailure();

/// The failure of `call`, which returned `code`, with the library's own
/// text for the code where the library may be asked for it: a library that
/// ends the process when asked before MPI_Init is asked only between
/// MPI_Init and MPI_Finalize.
Failure callFailure(const char* call, int code);

/// No failure when `rc` is MPI_SUCCESS, else `call`'s failure with `rc`.
inline Failure checked(const char* call, int rc) {
  return rc == MPI_SUCCESS ? Failure() : callFailure(call, rc);
}

// Each call returns no failure on success, else the failure of the call the
// library refused (kind CALL, named after the MPI_T_* function).
Failure countVariables(int* count);
Failure readVariable(int index, VariableInfo* info);
Failure countCategories(int* count);
Failure readCategory(int index, CategoryInfo* info);
Failure findCategory(const char* name, int* index);
Failure readCategoryVariables(int categoryIndex, int count, int* indices);

/// The library's own name for a datatype, written into `name` (at least
/// MPI_MAX_OBJECT_NAME characters). Asks the library only while MPI is
/// initialised and not finalised, since both libraries end the process when
/// asked before MPI_Init. Returns 1 when a non-empty name was written, else 0
/// and `name` is empty.
int libraryDatatypeName(MPI_Datatype datatype, char* name);

/// Reads variable `index`'s value with a handle bound to no object
/// (MPI_T_cvar_handle_alloc, MPI_T_cvar_read, MPI_T_cvar_handle_free). A
/// variable bound to an object is not asked at all. Returns the first
/// failure (also kept in `value`): a refused call, an impossible count or
/// memory for a text.
/// A text is read into at least `textRoom` bytes, however few the library
/// declares: Open MPI declares 2048 but copies the whole text it holds.
Failure readVariableValue(int index, const VariableInfo& info, VariableValue* value,
                          size_t textRoom);

/// An enumeration's name and number of items (MPI_T_enum_get_info); `name`
/// holds NAME_BUFFER_SIZE bytes and is always terminated.
Failure readEnumeration(MPI_T_enum enumtype, char* name, int* count);

/// One item of an enumeration (MPI_T_enum_get_item); `name` as above.
Failure readEnumerationItem(MPI_T_enum enumtype, int item, int* value, char* name);

/// The sub-categories of category `index`, `count` of them, into `indices`.
Failure readCategorySubcategories(int index, int count, int* indices);

/// The library's version text (MPI_Get_library_version), always terminated
/// inside `text`, which holds MPI_MAX_LIBRARY_VERSION_STRING bytes.
Failure readLibraryVersion(char* text);

/// The version of the MPI standard the library implements (MPI_Get_version).
Failure readStandardVersion(int* major, int* minor);
