#include "nevi_info/cli/compare_run.h"

#include <unistd.h>

#include <cstdlib>

#include "nevi_info/compare/compare.h"
#include "nevi_info/compare/many.h"
#include "nevi_info/report/report.h"
#include "nevi_info/snapshot/job.h"
#include "nevi_info/snapshot/snapshot.h"

namespace {

constexpr int TROUBLE = 255;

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

// Reads one file's snapshots (a job snapshot holds one for each group);
// false when it holds none, said through `printer`.
bool readFile(ComparisonPrinter& printer, const char* path, SnapshotList* list) {
  Array<char> bytes;
  SnapshotError error;
  if (!loadSnapshotFile(path, &bytes, &error) ||
      !readSnapshots(bytes.data(), bytes.size(), list, &error)) {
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
  std::fclose(stream);
  SnapshotError error;
  const bool read = readSnapshot(text, size, snapshot, &error);
  std::free(text);
  if (!read) {
    printer.unreadable("now", error);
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

int comparePair(ComparisonPrinter& printer, const Request& request, const Snapshot& older,
                const Snapshot& newer) {
  const char* olderName = request.files[0];
  const char* newerName = request.fileCount > 1 ? request.files[1] : "now";
  Comparison comparison;
  if (!compareSnapshots(older, newer, narrowingOf(request), &comparison)) {
    noMemory(printer, newerName);
    return printer.finish(TROUBLE);
  }
  printer.pair(comparison, olderName, newerName);
  return printer.finish(comparisonStatus(comparison));
}

int printSpreads(ComparisonPrinter& printer, const Request& request, const Collection& collection) {
  Array<Spread> spreads;
  if (!spreadsOf(collection, narrowingOf(request), &spreads)) {
    noMemory(printer, request.files[0]);
    return printer.finish(TROUBLE);
  }
  printer.many(collection, spreads);
  return printer.finish(spreadStatus(collection, spreads, request.selection != Operation::LIST));
}

// One or two files: two snapshots compare as a pair; a job's groups, with
// the other file's or the library as it is now, are grouped as many are.
int compareFew(ComparisonPrinter& printer, const Request& request, std::FILE* err) {
  SnapshotList lists[2];
  for (int i = 0; i < request.fileCount; ++i) {
    if (!readFile(printer, request.files[i], &lists[i])) return printer.finish(TROUBLE);
  }
  if (request.fileCount == 1) {
    Snapshot* now = lists[1].add();
    if (now == nullptr) {
      noMemory(printer, "now");
      return printer.finish(TROUBLE);
    }
    if (const int status = readNow(printer, err, now)) return printer.finish(status);
  }
  if (lists[0].size() == 1 && lists[1].size() == 1) {
    return comparePair(printer, request, lists[0][0], lists[1][0]);
  }
  Collection collection;
  for (int i = 0; i < 2; ++i) {
    if (!addSnapshots(&collection, i < request.fileCount ? request.files[i] : "now", &lists[i])) {
      noMemory(printer, request.files[0]);
      return printer.finish(TROUBLE);
    }
  }
  return printSpreads(printer, request, collection);
}

int compareMany(ComparisonPrinter& printer, const Request& request) {
  Collection collection;
  const char* failedPath = nullptr;
  SnapshotError error;
  if (!collectSnapshots(request.files, request.fileCount, &collection, &failedPath, &error)) {
    printer.unreadable(failedPath, error);
    return printer.finish(TROUBLE);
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
  TextComparisonPrinter printer(out, err, request.mode == OutputMode::FULL);
  return compareWith(printer, request, err);
}
