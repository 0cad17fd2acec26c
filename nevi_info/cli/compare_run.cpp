#include "nevi_info/cli/compare_run.h"

#include <unistd.h>

#include <cstdlib>

#include "nevi_info/model/compare/compare.h"
#include "nevi_info/model/compare/many.h"
#include "nevi_info/base/error/failure.h"
#include "nevi_info/output/comparison/comparison.h"
#include "nevi_info/model/snapshot/job.h"
#include "nevi_info/model/snapshot/snapshot.h"

namespace {

// At most one field is set, by the selection; any other selection leaves the narrowing as
// constructed.
Narrowing narrowingOf(const Request& request) {
  Narrowing narrowing;
  if (request.selection == Operation::LOOKUP) narrowing.name = request.argument;
  if (request.selection == Operation::CATEGORY_VIEW) narrowing.category = request.argument;
  if (request.selection == Operation::FIND) narrowing.word = request.argument;
  return narrowing;
}

// `file` is no snapshot, for the reason and the place in `error`, which
// the failure points into; `status` is that of a failed reading of the
// library, or 0.
Failure unreadable(const char* file, const SnapshotError& error, int status = 0) {
  Failure failure = makeFailure(FailureKind::SNAPSHOT, file, static_cast<long long>(error.line));
  failure.expected = static_cast<long long>(error.column);
  failure.subject = error.message;
  failure.code = status;
  return failure;
}

Failure noMemory(const char* file, SnapshotError* error) {
  *error = SnapshotError();
  std::snprintf(error->message, sizeof error->message, "cannot be held: out of memory");
  return unreadable(file, *error);
}

// Reads one file's snapshots (a job snapshot holds one for each group);
// the failure when it holds none.
Failure readFile(const char* path, SnapshotList* list, SnapshotError* error) {
  Array<char> bytes;
  if (!loadSnapshotFile(path, &bytes, error) ||
      !readSnapshots(bytes.data(), bytes.size(), list, error)) {
    return unreadable(path, *error);
  }
  return Failure();
}

// The library as it is now, taken as -snapshot takes it and read back.
Failure readNow(std::FILE* err, Snapshot* snapshot, SnapshotError* error) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  if (stream == nullptr) return noMemory("now", error);
  const int status = snapshotNow(stream, err);
  std::fclose(stream);
  const bool read = readSnapshot(text, size, snapshot, error);
  std::free(text);
  if (!read) return unreadable("now", *error, status);
  if (status != 0) {
    // The library failed while it was read: what stopped it, with its status.
    const char* failure = snapshot->text(snapshot->error);
    *error = SnapshotError();
    std::snprintf(error->message, sizeof error->message, "cannot be read: %s",
                  failure != nullptr ? failure : "the library failed");
    return unreadable("now", *error, status);
  }
  return Failure();
}

// A comparison that could not be made, told once and ended with its status.
int endWith(ComparisonPrinter& printer, const Failure& failure) {
  printer.unreadable(failure);
  return printer.finish(exitStatus(failure));
}

int comparePair(ComparisonPrinter& printer, const Request& request, const Snapshot& older,
                const Snapshot& newer) {
  SnapshotError error;
  const char* olderName = request.files[0];
  const char* newerName = request.fileCount > 1 ? request.files[1] : "now";
  Comparison comparison;
  if (!compareSnapshots(older, newer, narrowingOf(request), &comparison)) {
    return endWith(printer, noMemory(newerName, &error));
  }
  printer.pair(comparison, olderName, newerName);
  return printer.finish(comparisonStatus(comparison));
}

int printSpreads(ComparisonPrinter& printer, const Request& request, const Collection& collection) {
  Array<Spread> spreads;
  SnapshotError error;
  if (!spreadsOf(collection, narrowingOf(request), &spreads)) {
    return endWith(printer, noMemory(request.files[0], &error));
  }
  printer.many(collection, spreads);
  return printer.finish(spreadStatus(collection, spreads, request.selection != Operation::LIST));
}

// One or two files: two snapshots compare as a pair; a job's groups, with
// the other file's or the library as it is now, are grouped as many are.
int compareFew(ComparisonPrinter& printer, const Request& request, std::FILE* err) {
  SnapshotList lists[2];
  SnapshotError error;
  for (int i = 0; i < request.fileCount; ++i) {
    if (const Failure failure = readFile(request.files[i], &lists[i], &error)) {
      return endWith(printer, failure);
    }
  }
  if (request.fileCount == 1) {
    Snapshot* now = lists[1].add();
    if (now == nullptr) return endWith(printer, noMemory("now", &error));
    if (const Failure failure = readNow(err, now, &error)) return endWith(printer, failure);
  }
  if (lists[0].size() == 1 && lists[1].size() == 1) {
    return comparePair(printer, request, lists[0][0], lists[1][0]);
  }
  Collection collection;
  for (int i = 0; i < 2; ++i) {
    if (!addSnapshots(&collection, i < request.fileCount ? request.files[i] : "now", &lists[i])) {
      return endWith(printer, noMemory(request.files[0], &error));
    }
  }
  if (!joinAgreeingGroups(&collection)) return endWith(printer, noMemory(request.files[0], &error));
  return printSpreads(printer, request, collection);
}

int compareMany(ComparisonPrinter& printer, const Request& request) {
  Collection collection;
  const char* failedPath = nullptr;
  SnapshotError error;
  if (!collectSnapshots(request.files, request.fileCount, &collection, &failedPath, &error)) {
    return endWith(printer, unreadable(failedPath, error));
  }
  return printSpreads(printer, request, collection);
}

int compareWith(ComparisonPrinter& printer, const Request& request, std::FILE* err) {
  return request.fileCount >= 3 ? compareMany(printer, request) : compareFew(printer, request, err);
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
