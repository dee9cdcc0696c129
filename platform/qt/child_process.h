// Starting a helper program as a child process: a fixed path and an argument list, never a shell,
// in a process group of its own so that everything it starts can be stopped with it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::qt {

struct ChildProcess {
  pid_t pid = -1;      // -1: it could not be started
  int report_fd = -1;  // the non-blocking read end of the child's report pipe
};

// Starts `program` with `args` (after the program's name). Its standard input is `input_fd`
// (/dev/null when -1), `report_fd_in_child` is the write end of a new pipe, and no other
// descriptor of this process reaches it. The caller owns the returned descriptor and must reap
// the child.
ChildProcess spawn_child(const std::string& program, const std::vector<std::string>& args,
                         int input_fd, int report_fd_in_child);

// Kills the child and everything in its process group at once.
void kill_child_group(pid_t pid);

}  // namespace platform::qt
