// The children of readings and trials: this program started again, the
// pipes its answers come on, and how each ended.
#include "nevi_info/library/children/children.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The mark of the reading mode: an environment entry holding a token that
// the argument vector repeats. A user who sets the variable by chance does
// not also pass the token, and no option of the program takes this form.
constexpr const char* MARK_VARIABLE = "NEVI_INFO_READING";
constexpr const char* MARK_OPTION = "--reading";
constexpr const char* TRIAL_OPTION = "--trial";
constexpr const char* PAIR_OPTION = "--pair";
constexpr size_t TOKEN_LENGTH = 32;

// A fresh token per run, so that no reading mode can be reached by a
// recorded command line.
const char* readingToken() {
  static char token[TOKEN_LENGTH + 1];
  if (token[0] != '\0') return token;
  unsigned char bytes[TOKEN_LENGTH / 2] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without randomness the token still differs per process and moment.
    const unsigned long long seed = static_cast<unsigned long long>(getpid()) * 2654435761ULL ^
                                    static_cast<unsigned long long>(time(nullptr));
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i % 8 * 8));
  }
  static const char HEX[] = "0123456789abcdef";
  for (size_t i = 0; i < sizeof bytes; ++i) {
    token[2 * i] = HEX[bytes[i] >> 4];
    token[2 * i + 1] = HEX[bytes[i] & 0xf];
  }
  token[TOKEN_LENGTH] = '\0';
  return token;
}

// False when memory runs out: what was received is then dropped.
bool appendData(Received* received, const char* bytes, size_t length) {
  if (received->limit != 0) {
    length = std::min(length, received->limit - std::min(received->limit, received->size));
    if (length == 0) return true;
  }
  if (received->size + length + 1 > received->capacity) {
    size_t capacity = received->capacity == 0 ? 1 << 16 : received->capacity;
    while (capacity < received->size + length + 1) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(received->data, capacity));
    if (grown == nullptr) {
      std::free(received->data);
      *received = Received{};
      return false;
    }
    received->data = grown;
    received->capacity = capacity;
  }
  std::memcpy(received->data + received->size, bytes, length);
  received->size += length;
  received->data[received->size] = '\0';
  return true;
}

// A trial's end: its answer, and how the process ended.
void settleTrial(PendingReading* pending, int status, Reading* reading) {
  char* data = pending->answer.data;
  const size_t size = pending->answer.size;
  pending->answer = Received{};
  reading->message = pending->error.data;
  pending->error = Received{};
  // The trial between processes answers by its launcher's status alone.
  const int result = pending->pair ? 0 : decodeTrialAnswer(data, size, reading);
  if (pending->pair) reading->text = data;
  reading->opening = result > 0 ? result : 0;
  if (WIFSIGNALED(status)) {
    reading->end = ReadingEnd::DIED;
    reading->detail = WTERMSIG(status);
    return;
  }
  reading->detail = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  reading->end = result == 0 && reading->detail == 0 ? ReadingEnd::ANSWERED : ReadingEnd::EXITED;
}

// How the child ended, and its answer decoded when it gave a whole one.
// `status` is the child's, when it was already collected (a hung trial).
void settle(PendingReading* pending, Reading* reading, const int* collected) {
  int status = 0;
  if (collected != nullptr) {
    status = *collected;
  } else {
    while (waitpid(pending->pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (pending->trial) {
    settleTrial(pending, status, reading);
    return;
  }
  char* data = pending->answer.data;
  const size_t size = pending->answer.size;
  pending->answer = Received{};
  if (WIFSIGNALED(status)) {
    std::free(data);
    reading->end = ReadingEnd::DIED;
    reading->detail = WTERMSIG(status);
    return;
  }
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (data == nullptr || pending->startError != 0) {
    std::free(data);
    reading->end = exitStatus == 0 ? ReadingEnd::GARBLED : ReadingEnd::EXITED;
    reading->detail = exitStatus;
    return;
  }
  if (!decodeReading(data, size, reading)) {
    reading->end = exitStatus == 0 ? ReadingEnd::GARBLED : ReadingEnd::EXITED;
    reading->detail = exitStatus;
    return;
  }
  reading->end = exitStatus == 0 ? ReadingEnd::ANSWERED : ReadingEnd::EXITED;
  reading->detail = exitStatus;
}

void closePipe(int* fd) {
  if (*fd < 0) return;
  close(*fd);
  *fd = -1;
}

void closeAnswer(PendingReading* pending) {
  closePipe(&pending->fd);
  closePipe(&pending->errorFd);
}

// Takes what one child wrote so far on one of its pipes; its end closes
// the pipe.
void takeFrom(PendingReading* pending, int* fd, Received* received) {
  char buffer[1 << 14];
  const ssize_t got = read(*fd, buffer, sizeof buffer);
  if (got > 0) {
    // Out of memory: the answer is dropped and reads as garbled.
    if (!appendData(received, buffer, static_cast<size_t>(got))) pending->startError = ENOMEM;
  } else if (got == 0 || errno != EINTR) {
    closePipe(fd);
  }
}

void takeAnswer(PendingReading* pending, int fd) {
  if (pending->fd == fd) takeFrom(pending, &pending->fd, &pending->answer);
  if (pending->errorFd == fd) takeFrom(pending, &pending->errorFd, &pending->error);
}

void drain(PendingReading* pending) {
  while (pending->fd >= 0) takeFrom(pending, &pending->fd, &pending->answer);
  while (pending->errorFd >= 0) takeFrom(pending, &pending->errorFd, &pending->error);
}

// The pipes still open, into `fds` (two for each reading at most); returns
// how many.
int watch(const PendingReading* pending, int count, pollfd* fds) {
  int watched = 0;
  for (int i = 0; i < count; ++i) {
    for (const int fd : {pending[i].fd, pending[i].errorFd}) {
      if (fd < 0) continue;
      fds[watched] = {fd, POLLIN, 0};
      ++watched;
    }
  }
  return watched;
}

PendingReading* findPending(PendingReading* pending, int count, int fd) {
  for (int i = 0; i < count; ++i) {
    if (pending[i].fd == fd || pending[i].errorFd == fd) return &pending[i];
  }
  return nullptr;
}

long long nowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long poll may wait: until the nearest deadline of a trial still
// watched, or without end (-1) when none is.
int pollTimeout(const PendingReading* pending, int count) {
  long long nearest = -1;
  for (int i = 0; i < count; ++i) {
    if (pending[i].deadline == 0 || (pending[i].fd < 0 && pending[i].errorFd < 0)) continue;
    if (nearest < 0 || pending[i].deadline < nearest) nearest = pending[i].deadline;
  }
  if (nearest < 0) return -1;
  const long long left = nearest - nowMilliseconds();
  return static_cast<int>(std::max(0LL, std::min(left, 60LL * 1000)));
}

// Ends the trials past their deadline: each with every process it started
// (its process group), unless it ended by itself and only a process it left
// behind keeps the pipes open. Returns whether any was past.
bool endLateTrials(PendingReading* pending, int count, int* statuses, bool* collected, bool* hung) {
  const long long now = nowMilliseconds();
  bool any = false;
  for (int i = 0; i < count; ++i) {
    PendingReading& trial = pending[i];
    if (trial.deadline == 0 || now < trial.deadline || trial.pid < 0) continue;
    if (trial.fd < 0 && trial.errorFd < 0) continue;
    any = true;
    const pid_t ended = waitpid(trial.pid, &statuses[i], WNOHANG);
    kill(-trial.pid, SIGKILL);
    if (ended != trial.pid) {
      while (waitpid(trial.pid, &statuses[i], 0) < 0 && errno == EINTR) {
      }
      hung[i] = true;
    }
    collected[i] = true;
    closeAnswer(&trial);
  }
  return any;
}

}  // namespace

namespace {

// How a child is started: this program in the reading mode, in the trial
// mode, or in the mode of the trial between processes, under the library's
// launcher.
enum class Mode { READING, TRIAL, PAIR };

// What one start needs until the child runs; released by its end.
struct Spawn {
  char* mark = nullptr;
  const char** environment = nullptr;
  const char** argv = nullptr;
  int answer[2] = {-1, -1};
  int words[2] = {-1, -1};
};

void release(Spawn* spawn) {
  std::free(spawn->mark);
  std::free(spawn->environment);
  std::free(spawn->argv);
  for (const int fd : {spawn->answer[0], spawn->answer[1], spawn->words[0], spawn->words[1]}) {
    if (fd >= 0) close(fd);
  }
}

// This program's own path, for a launcher to start: /proc/self/exe would
// name the launcher there.
const char* programPath() {
  static char path[4096];
  if (path[0] != '\0') return path;
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  path[length > 0 ? length : 0] = '\0';
  return path;
}

// The child's environment (`environment` and the mark), its argument
// vector (`launch`, the launcher's command, before the program for PAIR)
// and its pipes. False when one cannot be had.
bool prepare(const char* const* environment, Mode mode, const char* const* launch, Spawn* spawn) {
  const char* token = readingToken();
  size_t entries = 0;
  while (environment[entries] != nullptr) ++entries;
  size_t launchCount = 0;
  while (mode == Mode::PAIR && launch[launchCount] != nullptr) ++launchCount;
  const size_t markSize = std::strlen(MARK_VARIABLE) + TOKEN_LENGTH + 2;
  spawn->mark = static_cast<char*>(std::malloc(markSize));
  spawn->environment = static_cast<const char**>(std::calloc(entries + 2, sizeof(const char*)));
  spawn->argv = static_cast<const char**>(std::calloc(launchCount + 4, sizeof(const char*)));
  if (spawn->mark == nullptr || spawn->environment == nullptr || spawn->argv == nullptr ||
      pipe2(spawn->answer, O_CLOEXEC) != 0 ||
      (mode != Mode::READING && pipe2(spawn->words, O_CLOEXEC) != 0)) {
    return false;
  }
  std::snprintf(spawn->mark, markSize, "%s=%s", MARK_VARIABLE, token);
  for (size_t i = 0; i < entries; ++i) spawn->environment[i] = environment[i];
  spawn->environment[entries] = spawn->mark;
  size_t argument = 0;
  for (size_t i = 0; i < launchCount; ++i) spawn->argv[argument++] = launch[i];
  spawn->argv[argument++] = mode == Mode::PAIR ? programPath() : "nevi_info";
  spawn->argv[argument++] = mode == Mode::READING ? MARK_OPTION
                            : mode == Mode::TRIAL ? TRIAL_OPTION
                                                  : PAIR_OPTION;
  spawn->argv[argument] = token;
  return true;
}

// The answer goes to its pipe; what the library says on its own streams
// belongs to that process alone, so it goes nowhere, but for a trial,
// where it is the library's reason for failing MPI_Init or its warning:
// both streams then go to a pipe of their own, and the answer to one the
// library never writes to, so that nothing it prints reads as an answer.
// The trial between processes answers by its launcher's status alone.
void setStreams(posix_spawn_file_actions_t* actions, posix_spawnattr_t* attributes,
                const Spawn& spawn, Mode mode) {
  posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (mode == Mode::READING) {
    posix_spawn_file_actions_adddup2(actions, spawn.answer[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    return;
  }
  posix_spawn_file_actions_adddup2(actions, spawn.words[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions, spawn.words[1], STDERR_FILENO);
  if (mode == Mode::TRIAL) {
    posix_spawn_file_actions_adddup2(actions, spawn.answer[1], TRIAL_ANSWER_FD);
  }
  // A group of its own, so that a trial that hangs is ended with the
  // processes it started (Open MPI's runtime daemon, the launcher's).
  posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(attributes, 0);
}

// Starts this program again in `mode`, under `launch` for PAIR.
void start(const char* const* environment, PendingReading* pending, Mode mode,
           const char* const* launch = nullptr) {
  *pending = PendingReading{};
  pending->trial = mode != Mode::READING;
  pending->pair = mode == Mode::PAIR;
  Spawn spawn;
  posix_spawn_file_actions_t actions;
  if (!prepare(environment, mode, launch, &spawn) || posix_spawn_file_actions_init(&actions) != 0) {
    pending->startError = errno != 0 ? errno : ENOMEM;
    release(&spawn);
    return;
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  setStreams(&actions, &attributes, spawn, mode);
  pid_t pid = -1;
  // posix_spawn's prototype predates const; it does not write the strings.
  const int rc = posix_spawn(
      &pid, mode == Mode::PAIR ? launch[0] : "/proc/self/exe", &actions, &attributes,
      const_cast<char* const*>(spawn.argv),          // NOLINT(cppcoreguidelines-pro-type-const-cast)
      const_cast<char* const*>(spawn.environment));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    pending->startError = rc;
    release(&spawn);
    return;
  }
  pending->pid = pid;
  pending->fd = spawn.answer[0];
  pending->errorFd = spawn.words[0];
  spawn.answer[0] = -1;
  spawn.words[0] = -1;
  release(&spawn);
  if (pending->trial) {
    pending->error.limit = TRIAL_MESSAGE_SIZE;
    pending->deadline = nowMilliseconds() + TRIAL_SECONDS * 1000LL;
  }
}

// The mark of either mode: the mode's option and the token the
// environment holds.
bool markedAs(int argc, const char* const* argv, const char* option) {
  const char* mark = std::getenv(MARK_VARIABLE);
  return mark != nullptr && argc == 3 && std::strcmp(argv[1], option) == 0 &&
         std::strlen(mark) == TOKEN_LENGTH && std::strcmp(argv[2], mark) == 0;
}

}  // namespace

void startReading(const char* const* environment, PendingReading* pending) {
  start(environment, pending, Mode::READING);
}

void startTrial(const char* const* environment, PendingReading* pending) {
  start(environment, pending, Mode::TRIAL);
}

void startPairTrial(const char* const* launch, const char* const* environment,
                    PendingReading* pending) {
  start(environment, pending, Mode::PAIR, launch);
}

void startReadingWith(const char* const* environment, int count, const bool* keep,
                      const char* const* extra, PendingReading* pending) {
  int extras = 0;
  while (extra != nullptr && extra[extras] != nullptr) ++extras;
  const char** chosen = static_cast<const char**>(std::calloc(
      static_cast<size_t>(count) + static_cast<size_t>(extras) + 1, sizeof(const char*)));
  if (chosen == nullptr) {
    *pending = PendingReading{};
    pending->startError = ENOMEM;
    return;
  }
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (keep[i]) chosen[kept++] = environment[i];
  }
  for (int i = 0; i < extras; ++i) chosen[kept++] = extra[i];
  startReading(chosen, pending);
  std::free(chosen);
}

namespace {

// Takes every pending reading's answer as it comes, until every pipe is
// closed; a trial past its deadline is ended, its status kept in
// `statuses[i]` with `collected[i]`, and `hung[i]` when it had not ended.
void collect(PendingReading* pending, int count, pollfd* fds, int* statuses, bool* collected,
             bool* hung) {
  for (;;) {
    const int watched = watch(pending, count, fds);
    if (watched == 0) return;
    const int ready = poll(fds, static_cast<nfds_t>(watched), pollTimeout(pending, count));
    if (ready < 0 && errno != EINTR) return;
    if (ready < 0 || endLateTrials(pending, count, statuses, collected, hung)) continue;
    for (int w = 0; w < watched; ++w) {
      PendingReading* owner = findPending(pending, count, fds[w].fd);
      if (fds[w].revents != 0 && owner != nullptr) takeAnswer(owner, fds[w].fd);
    }
  }
}

}  // namespace

void finishReadings(PendingReading* pending, int count, Reading* readings) {
  const size_t slots = static_cast<size_t>(count) + 1;
  pollfd* fds = static_cast<pollfd*>(std::calloc(2 * slots, sizeof(pollfd)));
  int* statuses = static_cast<int*>(std::calloc(slots, sizeof(int)));
  bool* collected = static_cast<bool*>(std::calloc(2 * slots, sizeof(bool)));
  bool* hung = collected != nullptr ? collected + slots : nullptr;
  if (fds == nullptr || statuses == nullptr || collected == nullptr) {
    // Without room to poll, each answer is read to its end in turn.
    for (int i = 0; i < count; ++i) drain(&pending[i]);
  } else {
    collect(pending, count, fds, statuses, collected, hung);
  }
  for (int i = 0; i < count; ++i) {
    readings[i] = Reading{};
    closeAnswer(&pending[i]);
    if (pending[i].pid < 0) {
      readings[i].end = ReadingEnd::NOT_STARTED;
      readings[i].detail = pending[i].startError;
      continue;
    }
    const bool wasCollected = collected != nullptr && collected[i];
    settle(&pending[i], &readings[i], wasCollected ? &statuses[i] : nullptr);
    if (hung != nullptr && hung[i]) readings[i].end = ReadingEnd::HUNG;
    pending[i].pid = -1;
  }
  std::free(fds);
  std::free(statuses);
  std::free(collected);
}

void abandonTrial(PendingReading* pending) {
  if (pending->pid > 0) kill(-pending->pid, SIGKILL);
  Reading ended;
  finishReadings(pending, 1, &ended);
  releaseReading(&ended);
}

bool isReadingProcess(int argc, const char* const* argv) {
  return markedAs(argc, argv, MARK_OPTION);
}

bool isTrialProcess(int argc, const char* const* argv) {
  return markedAs(argc, argv, TRIAL_OPTION);
}

bool isPairProcess(int argc, const char* const* argv) {
  return markedAs(argc, argv, PAIR_OPTION);
}

