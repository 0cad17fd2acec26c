/*
 * Runs a comparison of snapshots and returns its status. The output mode picks a printer, and the
 * number of files picks the path: one or two go through a pairwise comparison, three or more are
 * collected and compared as a group. With one file, the second side is a snapshot of the library
 * taken in memory. Both paths report failures through the printer and end in its `finish`, whose
 * result is returned.
 */
#include "nevi_info/cli/compare_run.h"

#include <unistd.h>

#include <cstdlib>

#include "nevi_info/compare/compare.h"
#include "nevi_info/compare/many.h"
#include "nevi_info/report/report.h"
#include "nevi_info/snapshot/snapshot.h"

namespace {

constexpr int TROUBLE = 255;

// At most one field is set, by the selection; any other selection leaves the narrowing as
// constructed.
Narrowing narrowingOf(const Request& request) {
  Narrowing narrowing;
  if (request.selection == Operation::LOOKUP) narrowing.name = request.argument;
  if (request.selection == Operation::CATEGORY_VIEW) narrowing.category = request.argument;
  if (request.selection == Operation::FIND) narrowing.word = request.argument;
  return narrowing;
}

void noMemory(ComparisonPrinter& printer, const char* file) {
  SnapshotError error;
  std::snprintf(error.message, sizeof error.message, "cannot be held: out of memory");
  printer.unreadable(file, error);
}

// Reads one file as a snapshot; false when it is none, said through `printer`.
bool readFile(ComparisonPrinter& printer, const char* path, Snapshot* snapshot) {
  Array<char> bytes;
  SnapshotError error;
  // The bytes are parsed only if loading succeeded, so `error` describes whichever step failed.
  if (!loadSnapshotFile(path, &bytes, &error) ||
      !readSnapshot(bytes.data(), bytes.size(), snapshot, &error)) {
    printer.unreadable(path, error);
    return false;
  }
  return true;
}

// The library as it is now, taken as -snapshot takes it and read back.
int readNow(ComparisonPrinter& printer, std::FILE* err, Snapshot* snapshot) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) {
    noMemory(printer, "now");
    return TROUBLE;
  }
  const int status = snapshotNow(stream, err);
  // Closing flushes the stream and makes `text` and `size` final, so it must come before they are
  // read.
  std::fclose(stream);
  SnapshotError error;
  // Parsed even when `status` is nonzero, because the document may hold the library's own error
  // text, used below.
  const bool read = readSnapshot(text, size, snapshot, &error);
  std::free(text);
  if (!read) {
    printer.unreadable("now", error);
    // A failed reading keeps its own status; unreadable text with status 0 gives 255.
    return status != 0 ? status : TROUBLE;
  }
  if (status != 0) {
    // The library failed while it was read: what stopped it, with its status.
    const char* failure = snapshot->text(snapshot->error);
    std::snprintf(error.message, sizeof error.message, "cannot be read: %s",
                  failure != nullptr ? failure : "the library failed");
    printer.unreadable("now", error);
    return status;
  }
  return 0;
}

// Needs at least one file, since `files[0]` is read unconditionally; `parseArguments` rejects an
// empty -compare.
int comparePair(ComparisonPrinter& printer, const Request& request, std::FILE* err) {
  Snapshot older;
  Snapshot newer;
  const char* olderName = request.files[0];
  const char* newerName = request.fileCount > 1 ? request.files[1] : "now";
  if (!readFile(printer, olderName, &older)) return printer.finish(TROUBLE);
  if (request.fileCount > 1) {
    if (!readFile(printer, newerName, &newer)) return printer.finish(TROUBLE);
  } else if (const int status = readNow(printer, err, &newer)) {
    return printer.finish(status);
  }
  Comparison comparison;
  // A false result is reported as running out of memory, not as a difference.
  if (!compareSnapshots(older, newer, narrowingOf(request), &comparison)) {
    noMemory(printer, newerName);
    return printer.finish(TROUBLE);
  }
  printer.pair(comparison, olderName, newerName);
  return printer.finish(comparisonStatus(comparison));
}

int compareMany(ComparisonPrinter& printer, const Request& request) {
  Collection collection;
  const char* failedPath = nullptr;
  SnapshotError error;
  if (!collectSnapshots(request.files, request.fileCount, &collection, &failedPath, &error)) {
    printer.unreadable(failedPath, error);
    return printer.finish(TROUBLE);
  }
  Array<Spread> spreads;
  if (!spreadsOf(collection, narrowingOf(request), &spreads)) {
    noMemory(printer, failedPath);
    return printer.finish(TROUBLE);
  }
  printer.many(collection, spreads);
  return printer.finish(spreadStatus(collection, spreads, request.selection != Operation::LIST));
}

// Two files stay a pair; three are the first count to go to `compareMany`.
int compareWith(ComparisonPrinter& printer, const Request& request, std::FILE* err) {
  return request.fileCount >= 3 ? compareMany(printer, request)
                                : comparePair(printer, request, err);
}

}  // namespace

int runComparison(const Request& request, std::FILE* out, std::FILE* err) {
  if (request.mode == OutputMode::JSON) {
    JsonComparisonPrinter printer(out);
    return compareWith(printer, request, err);
  }
  // Any mode but JSON prints text, and only FULL sets the last argument.
  TextComparisonPrinter printer(out, err, request.mode == OutputMode::FULL);
  return compareWith(printer, request, err);
}
