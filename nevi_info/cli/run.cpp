#include "nevi_info/cli/run.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "nevi_info/cli/capture.h"
#include "nevi_info/operations/changed/changed.h"
#include "nevi_info/operations/check/check.h"
#include "nevi_info/cli/compare_run.h"
#include "nevi_info/cli/options.h"
#include "nevi_info/cli/shield.h"
#include "nevi_info/model/declared/declared.h"
#include "nevi_info/model/variables/identity.h"
#include "nevi_info/library/job/job.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/output/printers/job_snapshot.h"
#include "nevi_info/output/printers/json_printer.h"
#include "nevi_info/output/printers/text_printer.h"
#include "nevi_info/output/printers/values_printer.h"
#include "nevi_info/library/launch/launch.h"
#include "nevi_info/operations/ranks/ranks.h"
#include "nevi_info/library/children/children.h"
#include "nevi_info/operations/views/categories.h"
#include "nevi_info/operations/views/events.h"
#include "nevi_info/operations/views/listing.h"
#include "nevi_info/operations/views/performance.h"
#include "nevi_info/operations/views/version.h"

namespace {

// Exactly "1" shows hidden variables; "01", "1 " or an empty value do not.
void applyEnvironment(Request* request) {
  const char* value = std::getenv("NEVI_INFO_SHOW_HIDDEN");
  if (value != nullptr && std::strcmp(value, "1") == 0) request->level = LEVEL_HIDDEN;
}

// The job-wide comparison's report, on the job's first process, and what
// it makes the run end with.
struct RanksResult {
  const JobReport& report;
  Failure failure;
};

// The one operation the request names, its findings handed to `printer`;
// `suggestions` is null unless the operation looks a name up.
Failure runOperation(const Request& request, Printer& printer, Suggestions* suggestions,
                     const RanksResult* ranks) {
  switch (request.operation) {
    case Operation::LIST:
      return listVariables(printer, request.level);
    case Operation::LOOKUP:
      return showVariable(printer, request.argument, request.level, suggestions);
    case Operation::CATEGORY_INDEX:
      return listCategories(printer);
    case Operation::CATEGORY_VIEW:
      return showCategory(printer, request.argument, request.level, suggestions);
    case Operation::FIND:
      return findVariables(printer, request.argument, request.level);
    case Operation::CHECK:
      return checkEnvironment(printer, environ, request.initTrial);
    case Operation::CHANGED:
      return showChanged(printer, environ);
    case Operation::VERSION:
      return showVersion(printer);
    case Operation::PVARS:
    case Operation::EVENTS: {
      const char* name = request.selection == Operation::LOOKUP ? request.argument : nullptr;
      const char* word = request.selection == Operation::FIND ? request.argument : nullptr;
      return request.operation == Operation::EVENTS
                 ? showEvents(printer, name, word, suggestions)
                 : showPerformanceVariables(printer, name, word, suggestions);
    }
    case Operation::RANKS:
      printer.ranks(ranks->report);
      return ranks->failure;
    case Operation::SNAPSHOT:
      return takeSnapshot(printer, environ);
    case Operation::COMPARE:
    case Operation::RECORD:
    case Operation::HELP:
      break;
  }
  return Failure();
}

// A library that refused the opening but answered all the same has shown
// only what it declared before it stopped: the view printed that, and the
// run ends with the refusal (with the library's words where it may be asked
// for them), after a warning that the list may be partial. A call that
// failed after the opening ends the run as it always did; a name not found
// among what the library declared gives way to the refusal, which explains
// it; a check that judged the refused settings has said so itself.
Failure refusedOpening(Printer& printer, const Failure& failure) {
  const int opening = lastOpeningFailure();
  if (opening == 0) return failure;
  const bool unexplained =
      (failure.kind == FailureKind::NOT_FOUND || failure.kind == FailureKind::NO_MATCH) &&
      failure.code == 0;
  if (failure && !unexplained) return failure;
  printer.problem(makeFailure(FailureKind::PARTIAL));
  const Failure refusal = callFailure("MPI_T_init_thread", opening);
  if (!failure) return refusal;
  // The name not found is said as ever, and the run ends with the code of
  // the refusal that explains it.
  printer.problem(refusal);
  Failure explained = failure;
  explained.code = opening;
  return explained;
}

// Whether the operation looks a name up, and so may offer the names close
// to one it did not find.
bool looksUp(const Request& request) {
  switch (request.operation) {
    case Operation::LOOKUP:
    case Operation::CATEGORY_VIEW:
    case Operation::PVARS:
    case Operation::EVENTS:
      return true;
    default:
      return false;
  }
}

// Runs the operation and ends the run through the printer, with the close
// names when a lookup found nothing.
int runAndFinish(Printer& printer, const Request& request, Suggestions* suggestions,
                 const RanksResult* ranks) {
  const Failure failure =
      refusedOpening(printer, runOperation(request, printer, suggestions, ranks));
  return printer.finish(failure, failure.kind == FailureKind::NOT_FOUND ? suggestions : nullptr);
}

// A lookup runs with room for the close names (some 2 KiB) in a frame of its
// own: the other operations then open the library that much nearer the top
// of the stack, and clear no room they never use.
[[gnu::noinline]] int runLookup(Printer& printer, const Request& request,
                                const RanksResult* ranks) {
  Suggestions suggestions{};
  return runAndFinish(printer, request, &suggestions, ranks);
}

// Runs the request (or reports `rejected`, a command line that was not
// accepted) through the printer of its output mode.
int runWith(Printer& printer, const Request& request, const Failure& rejected,
            const RanksResult* ranks) {
  if (rejected) return printer.finish(rejected, nullptr);
  if (looksUp(request)) return runLookup(printer, request, ranks);
  return runAndFinish(printer, request, nullptr, ranks);
}

// Each printer is built in a function of its own, never merged into its
// caller: a run's stack then holds only the printer it uses, and the views'
// calls into the library run near the top of the stack, on pages the
// program's start has already touched (the JSON printer's buffer alone is
// larger than the rest of a listing's stack).
// The library's identity is read in a frame that ends before the views run:
// its room for the version text (8 KiB) would push every later call deeper.
[[gnu::noinline]] void beginJson(JsonPrinter& printer) {
  LibraryIdentity identity;
  // What could not be read is kept in the identity, which the document shows.
  (void)readIdentity(&identity);
  printer.begin(identity);
}

[[gnu::noinline]] int runJson(const Request& request, const Failure& rejected, std::FILE* out,
                              std::FILE* err, const RanksResult* ranks) {
  JsonPrinter printer(out, err, request);
  beginJson(printer);
  return runWith(printer, request, rejected, ranks);
}

[[gnu::noinline]] int runValues(const Request& request, const Failure& rejected, std::FILE* out,
                                std::FILE* err, const RanksResult* ranks) {
  ValuesPrinter printer(out, err, request);
  return runWith(printer, request, rejected, ranks);
}

[[gnu::noinline]] int runText(const Request& request, const Failure& rejected, std::FILE* out,
                              std::FILE* err, const RanksResult* ranks) {
  TextPrinter printer(out, err, request);
  return runWith(printer, request, rejected, ranks);
}

// The one place that chooses how the run's findings are printed.
int dispatch(const Request& request, const Failure& rejected, std::FILE* out, std::FILE* err,
             const RanksResult* ranks = nullptr) {
  switch (request.mode) {
    case OutputMode::JSON:
      return runJson(request, rejected, out, err, ranks);
    case OutputMode::VALUES:
      return runValues(request, rejected, out, err, ranks);
    default:
      return runText(request, rejected, out, err, ranks);
  }
}

// The run of -ranks on this process: the first process prints the report
// while the others still wait, and hands the output over before they may
// end; a process that cannot go on says why before the job is aborted.
class RanksOutput final : public JobSink {
 public:
  RanksOutput(const Request& request, std::FILE* out, std::FILE* err)
      : request_(request), out_(out), err_(err) {}

  void publish(const JobReport& report, const JobReadings& job) override {
    const RanksResult ranks{
        report, reportStatus(report) != 0 ? makeFailure(FailureKind::FINDINGS) : Failure()};
    status_ = request_.jobSnapshot ? writeJob(report, job)
                                   : dispatch(request_, Failure(), out_, err_, &ranks);
    std::fflush(out_);
    ended_ = true;
  }
  void fail(const Failure& failure) override {
    status_ = finish(failure);
    std::fflush(err_);
    ended_ = true;
  }

  /// Ends the run with `failure`, which the job did not report through
  /// this output, and returns the exit status.
  int finish(const Failure& failure) const {
    TextPrinter printer(out_, err_, request_);
    return printer.finish(failure, nullptr);
  }
  /// The job as one snapshot, with the status every other process ends
  /// with: 1 when the job holds an error.
  int writeJob(const JobReport& report, const JobReadings& job) const {
    LibraryIdentity identity;
    // What could not be read is left out of the document: the job is what it keeps.
    static_cast<void>(readIdentity(&identity));
    char standard[16];
    JobSnapshotPlace place;
    place.mpiVersion = standardText(identity, standard, sizeof standard);
    if (writeJobSnapshot(out_, job, place)) return reportStatus(report);
    Failure failure = makeFailure(FailureKind::NO_MEMORY, "the job snapshot",
                                  static_cast<long long>(job.groups->size()));
    failure.subject = "groups";
    return finish(failure);
  }
  /// Whether the run's end was printed already, and the status it ended with.
  bool ended() const { return ended_; }
  int status() const { return status_; }

 private:
  const Request& request_;
  std::FILE* out_;
  std::FILE* err_;
  bool ended_ = false;
  int status_ = 0;
};

// Every process of the job compares; the first prints the report, the
// others end with the job's status, or say why they could not take part.
int runRanks(const Request& request, std::FILE* out, std::FILE* err) {
  RanksOutput output(request, out, err);
  const Failure failure = compareRanks(environ, output, err);
  if (output.ended()) return output.status();
  if (!failure || failure.kind == FailureKind::FINDINGS) return exitStatus(failure);
  return output.finish(failure);
}

// The values after MPI_Init, in a reading's form: what the library made of
// the settings once it started.
void answerAfterInit(void* answer) {
  ToolSession session;
  (void)writeReadingAnswer(static_cast<std::FILE*>(answer), session.opening());
}

// The trial mode (see nevi_info/readings): MPI_Init and MPI_Finalize as a
// program of one process, the values between them, and what they
// returned, on the trial's own descriptor.
int answerTrial() {
  std::FILE* answer = fdopen(TRIAL_ANSWER_FD, "w");
  if (answer == nullptr) return 1;
  const char* failedCall = nullptr;
  const int result = initialiseAndFinalise(&failedCall, answerAfterInit, answer);
  writeTrialAnswer(answer, result);
  const bool written = std::fclose(answer) == 0;
  return result == 0 && written ? 0 : 1;
}

// The mode of the trial between processes (see nevi_info/readings): one of
// the two processes the library's launcher started, which exchange one
// message each way. Its exit status is its answer.
int answerPair() {
  const char* failedCall = nullptr;
  return exchangeInPair(&failedCall) == 0 ? 0 : 1;
}

// -check and -changed meet the library with the settings under judgement,
// which may kill it after it opened as well as while it opens (a heap it
// corrupted fails a later allocation): the run is made in a child. When the
// library kills the child, this process runs the operation again without
// opening the library: the readings, each in a process of its own, find
// the setting it dies of. Without any setting there is nothing to die of,
// and the child (some 5 ms with MPICH, half a run) is not made.
int runShielded(const Request& request, std::FILE* out, std::FILE* err) {
  if (!mayMeetSettings(environ, linkedLibraryFamily())) {
    return dispatch(request, Failure(), out, err);
  }
  int status = 0;
  int signal = 0;
  switch (shieldRun(out, err, &status, &signal)) {
    case ShieldSide::ENDED:
      return status;
    case ShieldSide::LIBRARY_DIED:
      libraryDiedInChild(signal);
      break;
    case ShieldSide::LIBRARY_EXITED:
      libraryExitedInChild(status);
      break;
    case ShieldSide::CHILD:
    case ShieldSide::UNSHIELDED:
      break;
  }
  return dispatch(request, Failure(), out, err);
}

}  // namespace

int snapshotNow(std::FILE* out, std::FILE* err) {
  Request request;
  request.operation = Operation::SNAPSHOT;
  request.mode = OutputMode::JSON;
  request.level = LEVEL_HIDDEN;
  return dispatch(request, Failure(), out, err);
}

int runInfo(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (isReadingProcess(argc, argv)) return answerReading(out);
  if (isTrialProcess(argc, argv)) return answerTrial();
  if (isPairProcess(argc, argv)) return answerPair();
  Request request;
  const Failure rejected = parseArguments(argc, argv, &request);
  if (rejected) {
    // The rejection is said first, then the usage text; a JSON document
    // carries the rejection as its error, and the usage stays on `err`.
    if (request.mode != OutputMode::JSON) request.mode = OutputMode::TABLE;
    const int status = dispatch(request, rejected, out, err);
    printUsage(err);
    return status;
  }
  if (request.operation == Operation::HELP) {
    printUsage(request.usageOnOutput ? out : err);
    return 0;
  }
  if (request.operation == Operation::RANKS) return runRanks(request, out, err);
  if (request.operation == Operation::RECORD) {
    return recordApplication(request.application, linkedLibraryFamily(), err);
  }
  if (request.operation == Operation::COMPARE) return runComparison(request, out, err);
  applyEnvironment(&request);
  if (request.operation == Operation::CHECK || request.operation == Operation::CHANGED) {
    return runShielded(request, out, err);
  }
  return dispatch(request, Failure(), out, err);
}
