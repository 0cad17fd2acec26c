// The tool-interface calls of the MPI library, answered from a catalog, so
// the program can be tested against libraries that behave well, badly or
// strangely without having them.

#include <fcntl.h>
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <type_traits>

#include "tests/fake_mpit/catalog.h"
#include "tests/fake_mpit/fake_control.h"
#include "tests/support/escapes.h"

namespace {

using nevi_fake::FakeCatalog;
using nevi_fake::FakeText;

struct FakeState {
  bool loaded = false;
  FakeCatalog catalog;
  std::vector<long> failureCalls;  // matching calls seen, per `fail` line
  std::vector<std::string> calls;
  int openSessions = 0;
  int logFd = -1;
};

// Never destroyed: the program may still call in while static objects are
// being torn down.
FakeState& state() {
  static FakeState* const instance = new FakeState;
  return *instance;
}

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "fake MPI: %s\n", message.c_str());
  std::abort();
}

void load(const std::string& text, const std::string& source) {
  FakeState& s = state();
  try {
    s.catalog = nevi_fake::parseCatalog(text, source);
  } catch (const nevi_fake::CatalogError& error) {
    die(std::string("malformed catalog ") + error.what());
  }
  s.failureCalls.assign(s.catalog.failures.size(), 0);
  s.calls.clear();
  s.openSessions = 0;
  s.loaded = true;
}

FakeState& loaded() {
  FakeState& s = state();
  if (s.loaded) return s;
  const char* path = std::getenv("NEVI_FAKE_CATALOG");
  if (path == nullptr) {
    load("", "(empty)");
    return s;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) die(std::string("cannot read catalog ") + path);
  std::stringstream text;
  text << file.rdbuf();
  load(text.str(), path);
  return s;
}

// Written unbuffered, one line per write: a run that ends in abort() or
// _exit() still leaves its complete record.
void record(const std::string& line) {
  FakeState& s = loaded();
  s.calls.push_back(line);
  if (s.logFd < 0) {
    const char* path = std::getenv("NEVI_FAKE_LOG");
    if (path == nullptr) return;
    s.logFd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (s.logFd < 0) die(std::string("cannot open call log ") + path);
  }
  const std::string text = line + "\n";
  if (::write(s.logFd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    die("cannot write the call log");
}

// The code of the first `fail` line that applies to this call, else 0.
int injectedFailure(const std::string& call, int index = -1) {
  FakeState& s = state();
  int code = 0;
  for (size_t i = 0; i < s.catalog.failures.size(); ++i) {
    const nevi_fake::FakeFailure& failure = s.catalog.failures[i];
    if (failure.call != call || (failure.index && *failure.index != index)) continue;
    const long seen = s.failureCalls[i]++;
    if (code == 0 && seen >= failure.after) code = failure.code;
  }
  return code;
}

// The common start of every tool-interface call: record it, refuse it
// outside a session, then apply an injected failure.
int begin(const std::string& call, const std::string& detail = "", int index = -1) {
  record(detail.empty() ? call : call + " " + detail);
  if (state().openSessions == 0) return MPI_T_ERR_NOT_INITIALIZED;
  return injectedFailure(call, index);
}

// Hands out a text the way the libraries do: at most *len - 1 bytes and a
// NUL, then *len becomes the full length counting the NUL, so a cut text
// reports more than the buffer holds. `fill` instead writes every byte of
// the buffer (the text, padded with 'x') and no NUL.
void copyText(const FakeText& source, char* buffer, int* len) {
  if (len == nullptr) return;
  if (buffer != nullptr && *len > 0) {
    const size_t size = static_cast<size_t>(*len);
    if (source.fill) {
      std::string filled = source.text.substr(0, size);
      filled.resize(size, 'x');
      std::memcpy(buffer, filled.data(), size);
    } else {
      const size_t n = std::min(source.text.size(), size - 1);
      std::memcpy(buffer, source.text.data(), n);
      buffer[n] = '\0';
    }
  }
  *len = source.reportedLen.value_or(static_cast<int>(source.text.size()) + 1);
}

// Outputs may be null: the libraries skip those.
template <typename T>
void set(T* location, std::type_identity_t<T> value) {
  if (location != nullptr) *location = value;
}

std::string typeLabel(MPI_Datatype datatype) {
  const std::string name = nevi_fake::predefinedTypeName(datatype);
  if (!name.empty()) return name;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(datatype));
  return hex;
}

}  // namespace

void fakeLoadCatalog(const std::string& text) { load(text, "(loaded text)"); }

const std::vector<std::string>& fakeCalls() { return loaded().calls; }

void fakeResetCalls() { loaded().calls.clear(); }

int fakeOpenSessions() { return loaded().openSessions; }

extern "C" {

int MPI_T_init_thread(int /*required*/, int* provided) {
  record("MPI_T_init_thread");
  if (const int rc = injectedFailure("MPI_T_init_thread")) return rc;
  ++state().openSessions;
  set(provided, MPI_THREAD_SINGLE);
  return MPI_SUCCESS;
}

int MPI_T_finalize(void) {
  if (const int rc = begin("MPI_T_finalize")) return rc;
  --state().openSessions;
  return MPI_SUCCESS;
}

int MPI_T_cvar_get_num(int* num_cvar) {
  if (const int rc = begin("MPI_T_cvar_get_num")) return rc;
  const FakeCatalog& c = state().catalog;
  set(num_cvar, c.reportedVariableCount.value_or(static_cast<int>(c.variables.size())));
  return MPI_SUCCESS;
}

int MPI_T_cvar_get_info(int cvar_index, char* name, int* name_len, int* verbosity,
                        MPI_Datatype* datatype, MPI_T_enum* enumtype, char* desc, int* desc_len,
                        int* bind, int* scope) {
  if (const int rc = begin("MPI_T_cvar_get_info", std::to_string(cvar_index), cvar_index))
    return rc;
  const auto& variables = state().catalog.variables;
  if (cvar_index < 0 || static_cast<size_t>(cvar_index) >= variables.size())
    return MPI_T_ERR_INVALID_INDEX;
  const nevi_fake::FakeVariable& v = variables[static_cast<size_t>(cvar_index)];
  copyText(v.name, name, name_len);
  copyText(v.description, desc, desc_len);
  set(verbosity, MPI_T_VERBOSITY_USER_BASIC);
  set(datatype, v.datatype);
  set(enumtype, MPI_T_ENUM_NULL);
  set(bind, MPI_T_BIND_NO_OBJECT);
  set(scope, MPI_T_SCOPE_ALL);
  return MPI_SUCCESS;
}

int MPI_T_category_get_num(int* num_cat) {
  if (const int rc = begin("MPI_T_category_get_num")) return rc;
  const FakeCatalog& c = state().catalog;
  set(num_cat, c.reportedCategoryCount.value_or(static_cast<int>(c.categories.size())));
  return MPI_SUCCESS;
}

int MPI_T_category_get_info(int cat_index, char* name, int* name_len, char* desc, int* desc_len,
                            int* num_cvars, int* num_pvars, int* num_categories) {
  if (const int rc = begin("MPI_T_category_get_info", std::to_string(cat_index), cat_index))
    return rc;
  const auto& categories = state().catalog.categories;
  if (cat_index < 0 || static_cast<size_t>(cat_index) >= categories.size())
    return MPI_T_ERR_INVALID_INDEX;
  const nevi_fake::FakeCategory& c = categories[static_cast<size_t>(cat_index)];
  copyText(c.name, name, name_len);
  copyText(c.description, desc, desc_len);
  set(num_cvars, c.reportedVariables.value_or(static_cast<int>(c.members.size())));
  set(num_pvars, 0);
  set(num_categories, 0);
  return MPI_SUCCESS;
}

int MPI_T_category_get_index(const char* name, int* cat_index) {
  const std::string requested = name != nullptr ? name : "";
  if (const int rc = begin("MPI_T_category_get_index", nevi_test::visibleEscapes(requested)))
    return rc;
  if (name == nullptr) return MPI_T_ERR_INVALID;
  const auto& categories = state().catalog.categories;
  for (size_t i = 0; i < categories.size(); ++i) {
    if (categories[i].name.text == requested) {
      set(cat_index, static_cast<int>(i));
      return MPI_SUCCESS;
    }
  }
  return MPI_T_ERR_INVALID_NAME;
}

int MPI_T_category_get_cvars(int cat_index, int len, int indices[]) {
  const std::string detail = std::to_string(cat_index) + " " + std::to_string(len);
  if (const int rc = begin("MPI_T_category_get_cvars", detail, cat_index)) return rc;
  const auto& categories = state().catalog.categories;
  if (cat_index < 0 || static_cast<size_t>(cat_index) >= categories.size())
    return MPI_T_ERR_INVALID_INDEX;
  if (len < 0 || (len > 0 && indices == nullptr)) return MPI_T_ERR_INVALID;
  const std::vector<int>& members = categories[static_cast<size_t>(cat_index)].members;
  std::copy_n(members.begin(), std::min(members.size(), static_cast<size_t>(len)), indices);
  return MPI_SUCCESS;
}

int MPI_Type_get_name(MPI_Datatype datatype, char* type_name, int* resultlen) {
  record("MPI_Type_get_name " + typeLabel(datatype));
  const FakeCatalog& c = state().catalog;
  // Both real libraries end the process here rather than return an error.
  if (!c.initialized) die("MPI_Type_get_name called before MPI_Init");
  if (c.finalized) die("MPI_Type_get_name called after MPI_Finalize");
  if (const int rc = injectedFailure("MPI_Type_get_name")) return rc;
  if (type_name == nullptr) return MPI_ERR_ARG;
  const auto named = c.typeNames.find(datatype);
  std::string text =
      named != c.typeNames.end() ? named->second : nevi_fake::predefinedTypeName(datatype);
  text.resize(std::min<size_t>(text.size(), MPI_MAX_OBJECT_NAME - 1));
  std::memcpy(type_name, text.c_str(), text.size() + 1);
  set(resultlen, static_cast<int>(std::strlen(type_name)));
  return MPI_SUCCESS;
}

int MPI_Initialized(int* flag) {
  record("MPI_Initialized");
  if (const int rc = injectedFailure("MPI_Initialized")) return rc;
  set(flag, state().catalog.initialized ? 1 : 0);
  return MPI_SUCCESS;
}

int MPI_Finalized(int* flag) {
  record("MPI_Finalized");
  if (const int rc = injectedFailure("MPI_Finalized")) return rc;
  set(flag, state().catalog.finalized ? 1 : 0);
  return MPI_SUCCESS;
}

}  // extern "C"
