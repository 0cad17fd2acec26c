#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_map>

extern char** environ;

namespace nevi_test {
namespace {

[[noreturn]] void fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Closes its descriptor on every path, including the exceptions above.
struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

void makePipe(Fd& readEnd, Fd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail(errno, "pipe2");
  readEnd.fd = fds[0];
  writeEnd.fd = fds[1];
}

// Looked up by name rather than rescanned for each pair: a test may hand
// over 100,000 variables.
std::vector<std::string> childEnvironment(const RunOptions& options) {
  const auto& env = options.env;
  std::unordered_map<std::string_view, size_t> lastPair;
  for (size_t i = 0; i < env.size(); ++i) lastPair[env[i].first] = i;
  std::vector<std::string> result;
  if (options.inheritEnvironment) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      const std::string_view name = text.substr(0, text.find('='));
      if (name != "NEVI_INFO_SHOW_HIDDEN" && !lastPair.contains(name)) result.emplace_back(text);
    }
  }
  // A later pair for the same name wins.
  for (size_t i = 0; i < env.size(); ++i)
    if (lastPair[env[i].first] == i) result.push_back(env[i].first + "=" + env[i].second);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Reads both pipes as data arrives: a child that fills one pipe while the
// parent waits on the other would otherwise never finish. Standard output
// is closed once `outLines` lines of it have arrived, when that is set.
void drain(Fd& outPipe, Fd& errPipe, std::optional<int> outLines, std::string& out,
           std::string& err) {
  char buffer[65536];
  const auto enoughLines = [&] {
    return outLines && std::count(out.begin(), out.end(), '\n') >= *outLines;
  };
  while (outPipe.fd >= 0 || errPipe.fd >= 0) {
    pollfd fds[2] = {{outPipe.fd, POLLIN, 0}, {errPipe.fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      fail(errno, "poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      Fd& pipe = i == 0 ? outPipe : errPipe;
      const ssize_t n = ::read(pipe.fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
        if (i == 0 && enoughLines()) pipe.reset();
      } else if (n == 0 || errno != EINTR) {
        pipe.reset();
      }
    }
  }
}

}  // namespace

ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args,
                         const RunOptions& options) {
  std::vector<std::string> argvTexts{path};
  argvTexts.insert(argvTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts = childEnvironment(options);
  std::vector<char*> argv = pointers(argvTexts);
  std::vector<char*> envp = pointers(envTexts);
  const bool toFile = !options.stdoutPath.empty();

  Fd outRead, outWrite, errRead, errWrite;
  if (!toFile) makePipe(outRead, outWrite);
  makePipe(errRead, errWrite);
  // A reader that takes nothing has left before the program starts, so the
  // program's first write meets a closed pipe whatever the scheduler does.
  if (options.stdoutLines == 0) outRead.reset();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (toFile) {
    posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
  }
  posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  // The child's SIGPIPE never depends on how the tests were started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!options.ignoreSigpipe) sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // An ignored signal stays ignored across exec, so ignoring it here for the
  // moment of the spawn is how the child gets it ignored.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  if (options.ignoreSigpipe) ::sigaction(SIGPIPE, &ignore, &previous);
  pid_t pid = 0;
  const int spawnError =
      ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
  if (options.ignoreSigpipe) ::sigaction(SIGPIPE, &previous, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) fail(spawnError, "cannot start " + path);

  // The child holds its own copies; ours must go so that end of file arrives.
  outWrite.reset();
  errWrite.reset();
  ProgramResult result;
  drain(outRead, errRead, options.stdoutLines, result.out, result.err);

  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) fail(errno, "waitpid");
  }
  result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  return result;
}

}  // namespace nevi_test
