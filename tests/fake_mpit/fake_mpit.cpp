// The tool-interface calls of the MPI library, answered from a catalog, so
// the program can be tested against libraries that behave well, badly or
// strangely without having them.

#include <fcntl.h>
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <type_traits>
#include <vector>

#include "tests/fake_mpit/catalog.h"
#include "tests/fake_mpit/fake_control.h"
#include "tests/support/escapes.h"

namespace {

using nevi_fake::FakeCatalog;
using nevi_fake::FakeEnumeration;
using nevi_fake::FakeEvent;
using nevi_fake::FakePerformanceVariable;
using nevi_fake::FakeSource;
using nevi_fake::FakeText;
using nevi_fake::FakeVariable;

// The count of an MPI_CHAR variable whose text is shorter: like the
// libraries, the size of a fixed buffer rather than of the text (MPICH
// reports 384, Open MPI 2048).
constexpr int TEXT_VALUE_CAPACITY = 384;

const char* const INVALID_HANDLE = "(invalid handle)";

struct OpenHandle {
  int index;  // the variable's
  int count;  // as reported when it was allocated
};

struct FakeState {
  bool loaded = false;
  FakeCatalog catalog;
  std::vector<long> failureCalls;  // matching calls seen, per `fail` line
  std::vector<std::string> calls;
  int openSessions = 0;
  // Control-variable handles are these keys cast to pointers, never
  // dereferenced, so a freed or made-up handle is recognised, not followed.
  std::map<uintptr_t, OpenHandle> handles;
  uintptr_t nextHandle = 1;
  // Info objects handed out with event types and sources, not yet freed.
  std::set<MPI_Info> infos;
  int nextInfo = 1;
  int logFd = -1;
  // How many variables the library declares: all of them, unless it stopped
  // at a setting it could not read.
  size_t declared = 0;
  std::string lastRefused;  // the variable whose setting the library last refused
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

// The same, without a text built on the heap: a program that survives the
// library's death (it leaves the signal handler with a jump) would find that
// text never freed, as it finds nothing of a real library's.
[[noreturn]] void dieOf(const char* name, const char* what) {
  std::fprintf(stderr, "fake MPI: %s %s\n", name, what);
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
  s.handles.clear();
  s.infos.clear();
  s.declared = s.catalog.variables.size();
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
// _exit() still leaves its complete record. The program's own readings in
// child processes leave none, so the record is the run's alone.
void record(const std::string& line) {
  FakeState& s = loaded();
  s.calls.push_back(line);
  if (std::getenv("NEVI_INFO_READING") != nullptr) return;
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

// Writes a text into a buffer of `size` bytes the way the libraries do: at
// most size - 1 bytes and a NUL. `fill` instead writes every byte of the
// buffer (the text, padded with 'x') and no NUL.
void writeText(const FakeText& source, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  const size_t room = static_cast<size_t>(size);
  if (source.fill) {
    const size_t n = std::min(source.text.size(), room);
    std::memcpy(buffer, source.text.data(), n);
    std::memset(buffer + n, 'x', room - n);
  } else {
    const size_t n = std::min(source.text.size(), room - 1);
    std::memcpy(buffer, source.text.data(), n);
    buffer[n] = '\0';
  }
}

// Hands out a name or description: written as above into *len bytes, then
// *len becomes the full length counting the NUL, so a cut text reports more
// than the buffer holds.
void copyText(const FakeText& source, char* buffer, int* len) {
  if (len == nullptr) return;
  writeText(source, buffer, *len);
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

// The variable's number of datatype elements, before any reported count.
int trueCount(const FakeVariable& variable) {
  if (variable.datatype != MPI_CHAR) return 1;
  return std::max(TEXT_VALUE_CAPACITY, static_cast<int>(variable.value->text.size()) + 1);
}

MPI_T_cvar_handle toHandle(uintptr_t key) { return reinterpret_cast<MPI_T_cvar_handle>(key); }

// The open handle's entry, or null for any other handle.
const OpenHandle* findHandle(MPI_T_cvar_handle handle) {
  const auto& handles = state().handles;
  const auto found = handles.find(reinterpret_cast<uintptr_t>(handle));
  return found != handles.end() ? &found->second : nullptr;
}

// Enumeration handles are their index plus one, cast to a pointer, so that
// MPI_T_ENUM_NULL is none of them.
MPI_T_enum toEnum(size_t index) { return reinterpret_cast<MPI_T_enum>(index + 1); }

const FakeEnumeration* findEnumeration(MPI_T_enum enumtype) {
  const auto& enumerations = state().catalog.enumerations;
  const uintptr_t key = reinterpret_cast<uintptr_t>(enumtype);
  return key >= 1 && key <= enumerations.size() ? &enumerations[key - 1] : nullptr;
}

std::string enumLabel(const FakeEnumeration* enumeration) {
  return enumeration != nullptr ? nevi_test::visibleEscapes(enumeration->name.text)
                                : INVALID_HANDLE;
}

// MPI_T_category_get_cvars and MPI_T_category_get_categories: the first
// min(len, members) entries and nothing beyond.
int copyIndices(const char* call, int cat_index, int len, int indices[],
                std::vector<int> nevi_fake::FakeCategory::*list) {
  const std::string detail = std::to_string(cat_index) + " " + std::to_string(len);
  if (const int rc = begin(call, detail, cat_index)) return rc;
  const auto& categories = state().catalog.categories;
  if (cat_index < 0 || static_cast<size_t>(cat_index) >= categories.size())
    return MPI_T_ERR_INVALID_INDEX;
  if (len < 0 || (len > 0 && indices == nullptr)) return MPI_T_ERR_INVALID;
  const std::vector<int>& members = categories[static_cast<size_t>(cat_index)].*list;
  std::copy_n(members.begin(), std::min(members.size(), static_cast<size_t>(len)), indices);
  return MPI_SUCCESS;
}

// An info object for an event type or a source that asks for one; MPICH's
// info handles are integers, and these are none of its own.
MPI_Info newInfo() {
  FakeState& s = state();
  const MPI_Info info = static_cast<MPI_Info>(0x5c000000 | s.nextInfo++);
  s.infos.insert(info);
  return info;
}

// The entry `index` of `entries`, or null outside them.
template <typename T>
const T* entryAt(const std::vector<T>& entries, int index) {
  return index >= 0 && static_cast<size_t>(index) < entries.size()
             ? &entries[static_cast<size_t>(index)]
             : nullptr;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Sets a variable from a setting as the library would; false when the
// library cannot read it.
bool applySetting(FakeVariable& variable, const std::string& setting) {
  std::optional<std::string> value = nevi_fake::readSetting(variable, setting);
  if (!value) return false;
  variable.value->text = std::move(*value);
  return true;
}

// Every `name = value` line of the files the catalog's file variable lists
// (as set in the environment, or its value), keyed by name. The files are
// read from the last listed to the first, each line replacing what was read
// before, as Open MPI reads them: the later line of one file wins, and of
// two files the one listed first.
std::map<std::string, std::string> fileSettings(const FakeCatalog& c) {
  std::map<std::string, std::string> settings;
  for (const FakeVariable& v : c.variables) {
    if (v.name.text != c.parameterFilesVariable || v.datatype != MPI_CHAR) continue;
    std::string list = v.value->text;
    for (const std::string& name : v.environmentNames) {
      if (const char* setting = std::getenv(name.c_str())) {
        list = setting;
        break;
      }
    }
    std::stringstream listed(list);
    std::vector<std::string> paths;
    for (std::string path; std::getline(listed, path, ',');) paths.push_back(path);
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
      std::ifstream file(*path);
      for (std::string line; std::getline(file, line);) {
        const size_t equals = line.find('=');
        if (trimmed(line).starts_with("#") || equals == std::string::npos) continue;
        settings[trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
      }
    }
  }
  return settings;
}

// The setting the library reads for a variable: its first environment name
// that is set, else a parameter file's line, else none.
const char* settingOf(const FakeVariable& v, const std::map<std::string, std::string>& files) {
  for (const std::string& name : v.environmentNames) {
    if (const char* setting = std::getenv(name.c_str())) return setting;
  }
  const auto found = files.find(v.name.text);
  return found != files.end() ? found->second.c_str() : nullptr;
}

// What the library reads at the opening, in the order it declares its
// variables. A setting it cannot read refuses the opening and, where the
// catalog says so, ends the declared variables with that one.
int readSettings(FakeState& s) {
  const std::string& needed = s.catalog.abortUnless;
  if (!needed.empty() && std::getenv(needed.c_str()) == nullptr) dieOf(needed.c_str(), "is not set");
  // The death leaves no text of the files on the heap: a program that
  // survives it would find that text never freed.
  const char* deadly = nullptr;
  {
    const std::map<std::string, std::string> files = fileSettings(s.catalog);
    for (const std::string& name : s.catalog.abortIf) {
      if (std::getenv(name.c_str()) != nullptr || files.contains(name)) {
        deadly = name.c_str();
        break;
      }
    }
  }
  if (deadly != nullptr) dieOf(deadly, "is set");
  for (const auto& [name, status] : s.catalog.exitIf) {
    if (std::getenv(name.c_str()) != nullptr || fileSettings(s.catalog).contains(name)) {
      std::fprintf(stderr, "fake MPI: %s is set: exit(%d)\n", name.c_str(), status);
      std::exit(status);
    }
  }
  const std::map<std::string, std::string> files = fileSettings(s.catalog);
  int refused = MPI_SUCCESS;
  for (size_t i = 0; i < s.declared; ++i) {
    FakeVariable& v = s.catalog.variables[i];
    if (v.variesByProcess) v.value->text = std::to_string(getpid());
    const char* setting = v.setByInit ? nullptr : settingOf(v, files);
    if (setting == nullptr || applySetting(v, setting)) continue;
    refused = s.catalog.refusalCode;
    s.lastRefused = v.name.text;
    if (s.catalog.refusalStops) {
      s.declared = i + 1;
      break;
    }
  }
  return refused;
}

bool isDeclared(int cvar_index) {
  return cvar_index >= 0 && static_cast<size_t>(cvar_index) < state().declared;
}

}  // namespace

void fakeLoadCatalog(const std::string& text) { load(text, "(loaded text)"); }

const std::vector<std::string>& fakeCalls() { return loaded().calls; }

void fakeResetCalls() { loaded().calls.clear(); }

int fakeOpenSessions() { return loaded().openSessions; }

int fakeOpenHandles() { return static_cast<int>(loaded().handles.size()); }

int fakeOpenInfos() { return static_cast<int>(loaded().infos.size()); }

extern "C" {

// A refused setting still opens the session: the libraries go on answering
// with what they declared before it. An injected failure opens nothing.
int MPI_T_init_thread(int /*required*/, int* provided) {
  FakeState& s = loaded();
  int rc = injectedFailure("MPI_T_init_thread");
  if (rc == MPI_SUCCESS) {
    rc = readSettings(s);
    ++s.openSessions;
    set(provided, MPI_THREAD_SINGLE);
  }
  record(rc == MPI_SUCCESS ? "MPI_T_init_thread"
                           : "MPI_T_init_thread failed " + std::to_string(rc));
  return rc;
}

int MPI_T_finalize(void) {
  if (const int rc = begin("MPI_T_finalize")) return rc;
  --state().openSessions;
  return MPI_SUCCESS;
}

int MPI_T_cvar_get_num(int* num_cvar) {
  if (const int rc = begin("MPI_T_cvar_get_num")) return rc;
  const FakeCatalog& c = state().catalog;
  set(num_cvar, c.reportedVariableCount.value_or(static_cast<int>(state().declared)));
  return MPI_SUCCESS;
}

int MPI_T_cvar_get_info(int cvar_index, char* name, int* name_len, int* verbosity,
                        MPI_Datatype* datatype, MPI_T_enum* enumtype, char* desc, int* desc_len,
                        int* bind, int* scope) {
  if (const int rc = begin("MPI_T_cvar_get_info", std::to_string(cvar_index), cvar_index))
    return rc;
  if (!isDeclared(cvar_index)) return MPI_T_ERR_INVALID_INDEX;
  const FakeVariable& v = state().catalog.variables[static_cast<size_t>(cvar_index)];
  copyText(v.name, name, name_len);
  copyText(v.description, desc, desc_len);
  set(verbosity, v.verbosity);
  set(datatype, v.datatype);
  set(enumtype, v.enumeration ? toEnum(*v.enumeration) : MPI_T_ENUM_NULL);
  set(bind, v.binding);
  set(scope, v.scope);
  return MPI_SUCCESS;
}

int MPI_T_cvar_handle_alloc(int cvar_index, void* obj_handle, MPI_T_cvar_handle* handle,
                            int* count) {
  if (const int rc = begin("MPI_T_cvar_handle_alloc", std::to_string(cvar_index), cvar_index))
    return rc;
  FakeState& s = state();
  if (!isDeclared(cvar_index)) return MPI_T_ERR_INVALID_INDEX;
  if (handle == nullptr || count == nullptr) return MPI_T_ERR_INVALID;
  const FakeVariable& v = s.catalog.variables[static_cast<size_t>(cvar_index)];
  // A bound variable has a value per object, so without one there is
  // nothing to read; Open MPI gives this code for an object it rejects.
  if (v.binding != MPI_T_BIND_NO_OBJECT && obj_handle == nullptr) return MPI_T_ERR_INVALID_HANDLE;
  *count = v.reportedCount.value_or(trueCount(v));
  s.handles[s.nextHandle] = {cvar_index, *count};
  *handle = toHandle(s.nextHandle++);
  return MPI_SUCCESS;
}

// Writes one element of the datatype; an MPI_CHAR text is written into the
// count the handle reported, so a lying count never makes it write more,
// unless the variable copies its whole text.
int MPI_T_cvar_read(MPI_T_cvar_handle handle, void* buf) {
  const OpenHandle* open = findHandle(handle);
  const int index = open != nullptr ? open->index : -1;
  if (const int rc =
          begin("MPI_T_cvar_read", open != nullptr ? std::to_string(index) : INVALID_HANDLE, index))
    return rc;
  if (open == nullptr) return MPI_T_ERR_INVALID_HANDLE;
  if (buf == nullptr) return MPI_T_ERR_INVALID;
  for (const std::string& deadly : state().catalog.abortReadingIf) {
    if (std::getenv(deadly.c_str()) == nullptr) continue;
    // The record says why the session it holds was never closed.
    record("library died");
    dieOf(deadly.c_str(), "is set");
  }
  const FakeVariable& v = state().catalog.variables[static_cast<size_t>(index)];
  if (!v.value) return MPI_T_ERR_INVALID;
  if (v.writesNothing) return MPI_SUCCESS;
  if (v.datatype == MPI_CHAR && v.copyWhole)
    std::memcpy(buf, v.value->text.c_str(), v.value->text.size() + 1);
  else if (v.datatype == MPI_CHAR)
    writeText(*v.value, static_cast<char*>(buf), open->count);
  else
    std::memcpy(buf, v.value->text.data(), v.value->text.size());
  return MPI_SUCCESS;
}

int MPI_T_cvar_handle_free(MPI_T_cvar_handle* handle) {
  const OpenHandle* open = handle != nullptr ? findHandle(*handle) : nullptr;
  const int index = open != nullptr ? open->index : -1;
  if (const int rc = begin("MPI_T_cvar_handle_free",
                           open != nullptr ? std::to_string(index) : INVALID_HANDLE, index))
    return rc;
  if (handle == nullptr) return MPI_T_ERR_INVALID;
  if (open == nullptr) return MPI_T_ERR_INVALID_HANDLE;
  state().handles.erase(reinterpret_cast<uintptr_t>(*handle));
  *handle = MPI_T_CVAR_HANDLE_NULL;
  return MPI_SUCCESS;
}

int MPI_T_enum_get_info(MPI_T_enum enumtype, int* num, char* name, int* name_len) {
  const FakeEnumeration* e = findEnumeration(enumtype);
  if (const int rc = begin("MPI_T_enum_get_info", enumLabel(e))) return rc;
  if (e == nullptr) return MPI_T_ERR_INVALID_HANDLE;
  set(num, e->reportedItems.value_or(static_cast<int>(e->items.size())));
  copyText(e->name, name, name_len);
  return MPI_SUCCESS;
}

int MPI_T_enum_get_item(MPI_T_enum enumtype, int index, int* value, char* name, int* name_len) {
  const FakeEnumeration* e = findEnumeration(enumtype);
  const std::string detail = enumLabel(e) + " " + std::to_string(index);
  if (const int rc = begin("MPI_T_enum_get_item", detail, index)) return rc;
  if (e == nullptr) return MPI_T_ERR_INVALID_HANDLE;
  if (index < 0 || static_cast<size_t>(index) >= e->items.size()) return MPI_T_ERR_INVALID_INDEX;
  const nevi_fake::FakeEnumItem& item = e->items[static_cast<size_t>(index)];
  set(value, item.value);
  copyText(item.name, name, name_len);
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
  set(num_pvars,
      c.reportedPerformanceVariables.value_or(static_cast<int>(c.performanceVariables.size())));
  set(num_categories, c.reportedSubcategories.value_or(static_cast<int>(c.subcategories.size())));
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
  return copyIndices("MPI_T_category_get_cvars", cat_index, len, indices,
                     &nevi_fake::FakeCategory::members);
}

int MPI_T_category_get_categories(int cat_index, int len, int indices[]) {
  return copyIndices("MPI_T_category_get_categories", cat_index, len, indices,
                     &nevi_fake::FakeCategory::subcategories);
}

int MPI_T_category_get_pvars(int cat_index, int len, int indices[]) {
  return copyIndices("MPI_T_category_get_pvars", cat_index, len, indices,
                     &nevi_fake::FakeCategory::performanceVariables);
}

int MPI_T_category_get_num_events(int cat_index, int* num_events) {
  if (const int rc = begin("MPI_T_category_get_num_events", std::to_string(cat_index), cat_index))
    return rc;
  const nevi_fake::FakeCategory* c = entryAt(state().catalog.categories, cat_index);
  if (c == nullptr) return MPI_T_ERR_INVALID_INDEX;
  set(num_events, c->reportedEvents.value_or(static_cast<int>(c->events.size())));
  return MPI_SUCCESS;
}

int MPI_T_category_get_events(int cat_index, int len, int indices[]) {
  return copyIndices("MPI_T_category_get_events", cat_index, len, indices,
                     &nevi_fake::FakeCategory::events);
}

int MPI_T_pvar_get_num(int* num_pvar) {
  if (const int rc = begin("MPI_T_pvar_get_num")) return rc;
  const FakeCatalog& c = state().catalog;
  set(num_pvar,
      c.reportedPerformanceVariableCount.value_or(static_cast<int>(c.performanceVariables.size())));
  return MPI_SUCCESS;
}

int MPI_T_pvar_get_info(int pvar_index, char* name, int* name_len, int* verbosity, int* var_class,
                        MPI_Datatype* datatype, MPI_T_enum* enumtype, char* desc, int* desc_len,
                        int* bind, int* readonly, int* continuous, int* atomic) {
  if (const int rc = begin("MPI_T_pvar_get_info", std::to_string(pvar_index), pvar_index))
    return rc;
  const FakePerformanceVariable* v = entryAt(state().catalog.performanceVariables, pvar_index);
  if (v == nullptr) return MPI_T_ERR_INVALID_INDEX;
  copyText(v->name, name, name_len);
  copyText(v->description, desc, desc_len);
  set(verbosity, v->verbosity);
  set(var_class, v->varClass);
  set(datatype, v->datatype);
  set(enumtype, v->enumeration ? toEnum(*v->enumeration) : MPI_T_ENUM_NULL);
  set(bind, v->binding);
  set(readonly, v->readonly);
  set(continuous, v->continuous);
  set(atomic, v->atomic);
  return MPI_SUCCESS;
}

int MPI_T_event_get_num(int* num_events) {
  if (const int rc = begin("MPI_T_event_get_num")) return rc;
  const FakeCatalog& c = state().catalog;
  set(num_events, c.reportedEventCount.value_or(static_cast<int>(c.events.size())));
  return MPI_SUCCESS;
}

// The arrays hold *num_elements entries on the way in: at most that many
// elements are written, and *num_elements becomes the event type's count.
int MPI_T_event_get_info(int event_index, char* name, int* name_len, int* verbosity,
                         MPI_Datatype array_of_datatypes[], MPI_Aint array_of_displacements[],
                         int* num_elements, MPI_T_enum* enumtype, MPI_Info* info, char* desc,
                         int* desc_len, int* bind) {
  if (const int rc = begin("MPI_T_event_get_info", std::to_string(event_index), event_index))
    return rc;
  const FakeEvent* e = entryAt(state().catalog.events, event_index);
  if (e == nullptr) return MPI_T_ERR_INVALID_INDEX;
  if (num_elements != nullptr) {
    if (*num_elements < 0) return MPI_T_ERR_INVALID;
    const size_t room = std::min(e->elements.size(), static_cast<size_t>(*num_elements));
    for (size_t i = 0; i < room; ++i) {
      if (array_of_datatypes != nullptr) array_of_datatypes[i] = e->elements[i].datatype;
      if (array_of_displacements != nullptr)
        array_of_displacements[i] = e->elements[i].displacement;
    }
    *num_elements = e->reportedElements.value_or(static_cast<int>(e->elements.size()));
  }
  copyText(e->name, name, name_len);
  copyText(e->description, desc, desc_len);
  set(verbosity, e->verbosity);
  set(enumtype, e->enumeration ? toEnum(*e->enumeration) : MPI_T_ENUM_NULL);
  set(info, e->info ? newInfo() : MPI_INFO_NULL);
  set(bind, e->binding);
  return MPI_SUCCESS;
}

int MPI_T_source_get_num(int* num_sources) {
  if (const int rc = begin("MPI_T_source_get_num")) return rc;
  const FakeCatalog& c = state().catalog;
  set(num_sources, c.reportedSourceCount.value_or(static_cast<int>(c.sources.size())));
  return MPI_SUCCESS;
}

int MPI_T_source_get_info(int source_index, char* name, int* name_len, char* desc, int* desc_len,
                          MPI_T_source_order* ordering, MPI_Count* ticks_per_second,
                          MPI_Count* max_ticks, MPI_Info* info) {
  if (const int rc = begin("MPI_T_source_get_info", std::to_string(source_index), source_index))
    return rc;
  const FakeSource* source = entryAt(state().catalog.sources, source_index);
  if (source == nullptr) return MPI_T_ERR_INVALID_INDEX;
  copyText(source->name, name, name_len);
  copyText(source->description, desc, desc_len);
  set(ordering, static_cast<MPI_T_source_order>(source->ordering));
  set(ticks_per_second, source->ticksPerSecond);
  set(max_ticks, source->maxTicks);
  set(info, source->info ? newInfo() : MPI_INFO_NULL);
  return MPI_SUCCESS;
}

// Only the info objects the event and source calls handed out are known.
// Like the libraries, it works outside a tool-interface session.
int MPI_Info_free(MPI_Info* info) {
  record("MPI_Info_free");
  if (const int rc = injectedFailure("MPI_Info_free")) return rc;
  if (info == nullptr || state().infos.erase(*info) == 0) return MPI_ERR_INFO;
  *info = MPI_INFO_NULL;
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

// Like the libraries, the two version calls work at any time, with or
// without MPI or a tool-interface session. The catalog caps the text so that
// it and its NUL fit in MPI_MAX_LIBRARY_VERSION_STRING bytes; *resultlen is
// its length without the NUL.
int MPI_Get_library_version(char* version, int* resultlen) {
  record("MPI_Get_library_version");
  if (const int rc = injectedFailure("MPI_Get_library_version")) return rc;
  if (version == nullptr || resultlen == nullptr) return MPI_ERR_ARG;
  const FakeText& text = state().catalog.libraryVersion;
  std::memcpy(version, text.text.c_str(), text.text.size() + 1);
  *resultlen = text.reportedLen.value_or(static_cast<int>(text.text.size()));
  return MPI_SUCCESS;
}

// Explains only the codes the catalog declares, and refuses every other one,
// so a run prints a library's text only where a case gave one. It is no
// tool-interface call and works at any time, as MPICH's does; it is not
// recorded. "{}" in a text stands for the variable whose setting the library
// last refused, as MPICH names it.
int MPI_Error_string(int errorcode, char* string, int* resultlen) {
  const auto& texts = loaded().catalog.errorStrings;
  const auto found = texts.find(errorcode);
  if (found == texts.end() || string == nullptr || resultlen == nullptr) return MPI_ERR_ARG;
  std::string text = found->second;
  if (const size_t mark = text.find("{}"); mark != std::string::npos)
    text.replace(mark, 2, state().lastRefused);
  text.resize(std::min<size_t>(text.size(), MPI_MAX_ERROR_STRING - 1));
  std::memcpy(string, text.c_str(), text.size() + 1);
  *resultlen = static_cast<int>(text.size());
  return MPI_SUCCESS;
}

int MPI_Get_version(int* version, int* subversion) {
  record("MPI_Get_version");
  if (const int rc = injectedFailure("MPI_Get_version")) return rc;
  set(version, state().catalog.version);
  set(subversion, state().catalog.subversion);
  return MPI_SUCCESS;
}

// A job of one process: MPI_Init_thread and MPI_Finalize change what
// MPI_Initialized and MPI_Finalized report, and there is no other process to
// send to or receive from.
int MPI_Init_thread(int* /*argc*/, char*** /*argv*/, int required, int* provided) {
  record("MPI_Init_thread");
  if (const int rc = injectedFailure("MPI_Init_thread")) return rc;
  FakeCatalog& c = state().catalog;
  if (c.initialized || c.finalized) die("MPI_Init_thread called twice");
  c.initialized = true;
  set(provided, required);
  return MPI_SUCCESS;
}

int MPI_Init(int* /*argc*/, char*** /*argv*/) {
  record("MPI_Init");
  if (const int rc = injectedFailure("MPI_Init")) return rc;
  FakeCatalog& c = state().catalog;
  if (c.initialized || c.finalized) die("MPI_Init called twice");
  const std::map<std::string, std::string> files = fileSettings(c);
  for (const FakeCatalog::InitPrint& print : c.initPrints) {
    std::fprintf(print.toOutput ? stdout : stderr, "%s\n", print.text.c_str());
  }
  std::fflush(stdout);
  const auto isSet = [&files](const std::string& name) {
    return std::getenv(name.c_str()) != nullptr || files.contains(name);
  };
  for (const FakeCatalog::InitFailure& failure : c.initFailures) {
    if (!isSet(failure.name) || (!failure.with.empty() && !isSet(failure.with))) continue;
    std::fprintf(stderr, "%s\n", failure.message.c_str());
    std::exit(1);
  }
  while (!c.initHangs.empty() && std::getenv(c.initHangs.c_str()) != nullptr) pause();
  for (const FakeCatalog::InitSet& given : c.initSets) {
    for (FakeVariable& v : c.variables) {
      if (v.name.text != given.name) continue;
      if (!applySetting(v, given.value.c_str())) die("init_sets value cannot be read: " + given.value);
      v.setByInit = true;
    }
  }
  c.initialized = true;
  return MPI_SUCCESS;
}

int MPI_Finalize(void) {
  record("MPI_Finalize");
  FakeCatalog& c = state().catalog;
  if (!c.initialized || c.finalized) die("MPI_Finalize called without MPI_Init");
  c.finalized = true;
  return injectedFailure("MPI_Finalize");
}

int MPI_Comm_rank(MPI_Comm /*comm*/, int* rank) {
  record("MPI_Comm_rank");
  if (const int rc = injectedFailure("MPI_Comm_rank")) return rc;
  set(rank, 0);
  return MPI_SUCCESS;
}

int MPI_Comm_size(MPI_Comm /*comm*/, int* size) {
  record("MPI_Comm_size");
  if (const int rc = injectedFailure("MPI_Comm_size")) return rc;
  set(size, 1);
  return MPI_SUCCESS;
}

int MPI_Get_processor_name(char* name, int* resultlen) {
  record("MPI_Get_processor_name");
  if (const int rc = injectedFailure("MPI_Get_processor_name")) return rc;
  if (name == nullptr || resultlen == nullptr) return MPI_ERR_ARG;
  std::string text = state().catalog.processorName;
  text.resize(std::min<size_t>(text.size(), MPI_MAX_PROCESSOR_NAME - 1));
  std::memcpy(name, text.c_str(), text.size() + 1);
  *resultlen = static_cast<int>(text.size());
  return MPI_SUCCESS;
}

// The machine's name is the catalog's processor name too: a snapshot taken
// through the fake names the same host on every machine the tests run on.
extern "C" int gethostname(char* name, size_t size) noexcept {
  const std::string& text = state().catalog.processorName;
  if (size == 0) return -1;
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(name, text.data(), length);
  name[length] = '\0';
  return 0;
}

int MPI_Send(const void* /*buf*/, int /*count*/, MPI_Datatype /*datatype*/, int dest, int /*tag*/,
             MPI_Comm /*comm*/) {
  record("MPI_Send " + std::to_string(dest));
  return MPI_ERR_RANK;
}

int MPI_Probe(int source, int /*tag*/, MPI_Comm /*comm*/, MPI_Status* /*status*/) {
  record("MPI_Probe " + std::to_string(source));
  return MPI_ERR_RANK;
}

int MPI_Get_count(const MPI_Status* /*status*/, MPI_Datatype /*datatype*/, int* count) {
  record("MPI_Get_count");
  set(count, 0);
  return MPI_ERR_ARG;
}

int MPI_Recv(void* /*buf*/, int /*count*/, MPI_Datatype /*datatype*/, int source, int /*tag*/,
             MPI_Comm /*comm*/, MPI_Status* /*status*/) {
  record("MPI_Recv " + std::to_string(source));
  return MPI_ERR_RANK;
}

// Ends the process with the code, as the libraries end the job.
int MPI_Abort(MPI_Comm /*comm*/, int errorcode) {
  record("MPI_Abort " + std::to_string(errorcode));
  std::fflush(nullptr);
  _exit(errorcode);
}

}  // extern "C"
