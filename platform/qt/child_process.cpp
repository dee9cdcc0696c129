/*
 * Starts a helper with posix_spawn and no shell, handing it its input on standard input and a new
 * pipe's write end at a chosen descriptor, while the parent keeps the non-blocking read end.
 */
#include "platform/qt/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform::qt {

ChildProcess spawn_child(const std::string& program, const std::vector<std::string>& args,
                         int input_fd, int report_fd_in_child) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  // Only the parent's read end is made non-blocking, so the caller can poll it without stalling.
  fcntl(pipe_fds[0], F_SETFL, fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  // dup2 clears close-on-exec on the target, so the write end survives exec at report_fd_in_child;
  // every descriptor above it is then closed.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], report_fd_in_child);
  posix_spawn_file_actions_addclosefrom_np(&actions, report_fd_in_child + 1);

  // Its own process group, every signal at its default and none blocked, whatever this process
  // has set for itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  ChildProcess child;
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno; pid is meaningful only when it
  // returns zero.
  const int failed =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end is closed either way, so the reader sees end of file once the child's
  // copies close.
  close(pipe_fds[1]);
  if (failed != 0) {
    close(pipe_fds[0]);
    return {};
  }
  child.pid = pid;
  child.report_fd = pipe_fds[0];
  return child;
}

void kill_child_group(pid_t pid) {
  if (pid <= 0) return;
  // The group goes first (the child leads it); the child itself in case it left the group.
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

}  // namespace platform::qt
