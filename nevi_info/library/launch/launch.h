#pragma once

#include <cstdio>

#include "nevi_info/family/settings/environment.h"

/// The file name of the recorder, the library that -record preloads into
/// the application.
constexpr const char RECORDER_LIBRARY[] = "libnevi_info_record.so";

/// The family of MPI library that the ELF file at `path` names among the
/// libraries it needs (its DT_NEEDED entries): OTHER_FAMILY when it names
/// neither or is no ELF file (a script), or cannot be read. `*needed`, when
/// not null, receives the entry that told (empty otherwise); it holds
/// `size` bytes.
LibraryFamily neededMpiFamily(const char* path, char* needed, std::size_t size);

/// -record: runs the application `argv[0]` with its arguments (null
/// terminated) in this process's place, with the recorder preloaded, so
/// that the launcher that started this process and the job see the
/// application. `family` is the library this program was built with. An
/// application that needs the other family, a recorder that is not
/// installed beside the program, or an application that cannot be run is
/// refused with one line on `err`; the status to end with is returned then.
/// Returns only when the application did not start.
int recordApplication(const char* const* argv, LibraryFamily family, std::FILE* err);
