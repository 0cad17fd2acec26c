#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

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

std::vector<std::string> childEnvironment(
    const std::vector<std::pair<std::string, std::string>>& env) {
  const auto overridden = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name == "NEVI_INFO_SHOW_HIDDEN") return true;
    for (const auto& [key, value] : env)
      if (name == key) return true;
    return false;
  };
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!overridden(*entry)) result.emplace_back(*entry);
  // A later pair for the same name wins.
  for (const auto& [key, value] : env) {
    const std::string prefix = key + "=";
    std::erase_if(result, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
    result.push_back(prefix + value);
  }
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Reads both pipes as data arrives: a child that fills one pipe while the
// parent waits on the other would otherwise never finish.
void drain(Fd& outPipe, Fd& errPipe, std::string& out, std::string& err) {
  char buffer[65536];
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
      } else if (n == 0 || errno != EINTR) {
        pipe.reset();
      }
    }
  }
}

}  // namespace

ProgramResult runProgram(const std::string& path, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env,
                         const std::string& stdoutPath) {
  std::vector<std::string> argvTexts{path};
  argvTexts.insert(argvTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts = childEnvironment(env);
  std::vector<char*> argv = pointers(argvTexts);
  std::vector<char*> envp = pointers(envTexts);

  Fd outRead, outWrite, errRead, errWrite;
  if (stdoutPath.empty()) makePipe(outRead, outWrite);
  makePipe(errRead, errWrite);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutPath.empty()) {
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);
  pid_t pid = 0;
  const int spawnError =
      ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) fail(spawnError, "cannot start " + path);

  // The child holds its own copies; ours must go so that end of file arrives.
  outWrite.reset();
  errWrite.reset();
  ProgramResult result;
  drain(outRead, errRead, result.out, result.err);

  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) fail(errno, "waitpid");
  }
  result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  return result;
}

}  // namespace nevi_test
