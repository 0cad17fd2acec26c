#include "nevi_info/library/mpit/mpit.h"

#include "nevi_info/family/traits/family.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A library may write a text that fills its whole buffer with no NUL, or
// write nothing at all on failure; every reader of these records relies on a
// terminated text inside the buffer.
template <int N>
void terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

// The family whose header the program is built with: asking the library
// itself would be one more call for every failure.
constexpr LibraryFamily HEADER_FAMILY =
#ifdef OPEN_MPI
    LibraryFamily::OPEN_MPI_FAMILY;
#else
    LibraryFamily::OTHER_FAMILY;
#endif

// Whether the library explains a code now: some (Open MPI) end the whole
// process when MPI_Error_string is called before MPI_Init.
bool libraryExplains() {
  if (explainsErrorsBeforeInit(HEADER_FAMILY)) return true;
  int initialized = 0;
  int finalized = 0;
  if (MPI_Initialized(&initialized) != MPI_SUCCESS || initialized == 0) return false;
  return MPI_Finalized(&finalized) == MPI_SUCCESS && finalized == 0;
}

}  // namespace

Failure callFailure(const char* call, int code) {
  Failure failure;
  failure.kind = FailureKind::CALL;
  failure.call = call;
  failure.code = code;
  if (!libraryExplains()) return failure;
  char text[MPI_MAX_ERROR_STRING];
  int length = 0;
  text[0] = '\0';
  if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) return failure;
  text[MPI_MAX_ERROR_STRING - 1] = '\0';
  std::snprintf(failure.text, sizeof failure.text, "%s", text);
  return failure;
}

namespace {

// The process's record of a refused opening, kept for the run to report.
int& openingFailure() {
  static int failure = 0;
  return failure;
}

// The sessions open in this process, and what the outermost opening gave.
// A session inside another (a snapshot walks several views in one) opens
// nothing: MPICH cannot open its interface again once it was closed.
struct Sessions {
  int open = 0;
  int opening = 0;
  int diedInChild = 0;      // the signal the library died of in a child with these settings
  int exitedInChild = 0;    // the status the library ended such a child with while opening
  bool openingNow = false;  // inside MPI_T_init_thread: an exit() then is the library's
};

Sessions& sessions() {
  static Sessions state;
  return state;
}

}  // namespace

namespace {

// The signals a library dies of when it cannot survive what it read.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int CRASH_SIGNAL_COUNT = sizeof CRASH_SIGNALS / sizeof CRASH_SIGNALS[0];

constexpr char CRASH_LINE[] =
    "nevi_info: the MPI library crashed while opening its tool interface, most likely on one of "
    "its settings; nevi_info -check finds which\n";

// Only what is safe inside a signal handler: one write, then the signal
// again with its default action, so the process ends as it would have.
extern "C" void sayCrash(int signal) {
  const ssize_t written = write(STDERR_FILENO, CRASH_LINE, sizeof CRASH_LINE - 1);
  (void)written;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// Where an opening that is to survive the library's death goes back to.
sigjmp_buf& crashReturn() {
  static sigjmp_buf where;
  return where;
}

extern "C" void leaveCrash(int signal) { siglongjmp(crashReturn(), signal); }

constexpr char EXIT_LINE[] =
    "nevi_info: the MPI library ended the process while opening its tool interface, most likely "
    "on one of its settings; nevi_info -check finds which\n";

// A library that calls exit() while it opens (Open MPI does with a
// parameter file it cannot scan) ends the process with its own status: the
// line says why, and the status stays the library's.
extern "C" void sayExit() {
  if (!sessions().openingNow) return;
  const ssize_t written = write(STDERR_FILENO, EXIT_LINE, sizeof EXIT_LINE - 1);
  (void)written;
}

void watchExit() {
  static bool watching = false;
  if (!watching) watching = std::atexit(sayExit) == 0;
}

// The handlers in place before the opening, put back after it unless the
// library installed its own meanwhile.
struct CrashWatch {
  bool watching = false;
  struct sigaction previous[CRASH_SIGNAL_COUNT];
};

void watchCrashes(CrashWatch* watch, void (*handler)(int)) {
  struct sigaction notice {};
  notice.sa_handler = handler;
  sigemptyset(&notice.sa_mask);
  for (int i = 0; i < CRASH_SIGNAL_COUNT; ++i) {
    sigaction(CRASH_SIGNALS[i], &notice, &watch->previous[i]);
  }
  watch->watching = true;
}

void unwatchCrashes(CrashWatch* watch) {
  if (!watch->watching) return;
  for (int i = 0; i < CRASH_SIGNAL_COUNT; ++i) {
    struct sigaction current {};
    if (sigaction(CRASH_SIGNALS[i], nullptr, &current) != 0) continue;
    if (current.sa_handler == sayCrash || current.sa_handler == leaveCrash) {
      sigaction(CRASH_SIGNALS[i], &watch->previous[i], nullptr);
    }
  }
}

}  // namespace

ToolSession::ToolSession(CrashNotice notice) : opening_(MPI_SUCCESS) {
  // A session inside another uses the interface the outer one opened.
  Sessions& state = sessions();
  if (state.open++ > 0) {
    opening_ = state.opening;
    return;
  }
  CrashWatch watch;
  if (notice == CrashNotice::SAY) {
    watchCrashes(&watch, sayCrash);
    watchExit();
  }
  if (notice == CrashNotice::SURVIVE && (state.diedInChild != 0 || state.exitedInChild != 0)) {
    crashed_ = state.diedInChild;
    exited_ = state.exitedInChild;
    opening_ = MPI_ERR_OTHER;
    state.opening = opening_;
    return;
  }
  if (notice == CrashNotice::SURVIVE) {
    // The signal mask is saved and restored, so the signal that left the
    // library is not blocked from then on.
    const int signal = sigsetjmp(crashReturn(), 1);
    if (signal != 0) {
      state.openingNow = false;
      unwatchCrashes(&watch);
      crashed_ = signal;
      opening_ = MPI_ERR_OTHER;
      state.opening = opening_;
      return;
    }
    watchCrashes(&watch, leaveCrash);
  }
  int provided = 0;
  state.openingNow = true;
  opening_ = MPI_T_init_thread(MPI_THREAD_SINGLE, &provided);
  state.openingNow = false;
  unwatchCrashes(&watch);
  state.opening = opening_;
  if (opening_ != MPI_SUCCESS) openingFailure() = opening_;
}

ToolSession::~ToolSession() {
  if (--sessions().open > 0) return;
  if (opening_ == MPI_SUCCESS && crashed_ == 0 && exited_ == 0) MPI_T_finalize();
}

void libraryDiedInChild(int signal) { sessions().diedInChild = signal; }

void libraryExitedInChild(int status) { sessions().exitedInChild = status; }

bool libraryOpeningNow() { return sessions().openingNow; }

int lastOpeningFailure() { return openingFailure(); }

Failure countVariables(int* count) {
  return checked("MPI_T_cvar_get_num", MPI_T_cvar_get_num(count));
}

Failure readVariable(int index, VariableInfo* info) {
  info->name[0] = '\0';
  info->description[0] = '\0';
  info->nameLen = NAME_BUFFER_SIZE;
  info->descLen = DESCRIPTION_BUFFER_SIZE;
  info->datatype = MPI_DATATYPE_NULL;
  info->verbosity = 0;
  info->binding = MPI_T_BIND_NO_OBJECT;
  info->scope = 0;
  info->enumtype = MPI_T_ENUM_NULL;
  const int rc = MPI_T_cvar_get_info(index, info->name, &info->nameLen, &info->verbosity,
                                     &info->datatype, &info->enumtype, info->description,
                                     &info->descLen, &info->binding, &info->scope);
  terminate(info->name);
  terminate(info->description);
  return checked("MPI_T_cvar_get_info", rc);
}

Failure countCategories(int* count) {
  return checked("MPI_T_category_get_num", MPI_T_category_get_num(count));
}

Failure readCategory(int index, CategoryInfo* info) {
  info->index = index;
  info->name[0] = '\0';
  info->description[0] = '\0';
  info->nameLen = NAME_BUFFER_SIZE;
  info->descLen = DESCRIPTION_BUFFER_SIZE;
  info->numCvars = 0;
  info->numSubcategories = 0;
  info->numPvars = 0;
  const int rc =
      MPI_T_category_get_info(index, info->name, &info->nameLen, info->description, &info->descLen,
                              &info->numCvars, &info->numPvars, &info->numSubcategories);
  terminate(info->name);
  terminate(info->description);
  return checked("MPI_T_category_get_info", rc);
}

Failure findCategory(const char* name, int* index) {
  return checked("MPI_T_category_get_index", MPI_T_category_get_index(name, index));
}

Failure readCategoryVariables(int categoryIndex, int count, int* indices) {
  return checked("MPI_T_category_get_cvars",
                 MPI_T_category_get_cvars(categoryIndex, count, indices));
}

int libraryDatatypeName(MPI_Datatype datatype, char* name) {
  name[0] = '\0';
  int initialized = 0;
  int finalized = 0;
  if (MPI_Initialized(&initialized) != MPI_SUCCESS || initialized == 0) return 0;
  if (MPI_Finalized(&finalized) != MPI_SUCCESS || finalized != 0) return 0;
  int length = 0;
  MPI_Type_get_name(datatype, name, &length);
  name[MPI_MAX_OBJECT_NAME - 1] = '\0';
  return name[0] != '\0' ? 1 : 0;
}

Failure readEnumeration(MPI_T_enum enumtype, char* name, int* count) {
  name[0] = '\0';
  int nameLen = NAME_BUFFER_SIZE;
  *count = 0;
  const int rc = MPI_T_enum_get_info(enumtype, count, name, &nameLen);
  name[NAME_BUFFER_SIZE - 1] = '\0';
  return checked("MPI_T_enum_get_info", rc);
}

Failure readEnumerationItem(MPI_T_enum enumtype, int item, int* value, char* name) {
  name[0] = '\0';
  int nameLen = NAME_BUFFER_SIZE;
  *value = 0;
  const int rc = MPI_T_enum_get_item(enumtype, item, value, name, &nameLen);
  name[NAME_BUFFER_SIZE - 1] = '\0';
  return checked("MPI_T_enum_get_item", rc);
}

Failure readCategorySubcategories(int index, int count, int* indices) {
  return checked("MPI_T_category_get_categories",
                 MPI_T_category_get_categories(index, count, indices));
}

Failure readLibraryVersion(char* text) {
  text[0] = '\0';
  int length = 0;
  const int rc = MPI_Get_library_version(text, &length);
  text[MPI_MAX_LIBRARY_VERSION_STRING - 1] = '\0';
  return checked("MPI_Get_library_version", rc);
}

Failure readStandardVersion(int* major, int* minor) {
  *major = 0;
  *minor = 0;
  return checked("MPI_Get_version", MPI_Get_version(major, minor));
}
