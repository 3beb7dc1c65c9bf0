// The supervisor of one custom host run: a process forked from the caller
// that starts the host and is the child subreaper of everything the host
// starts. A process that leaves the host's process group (setsid) or whose
// parent ends (a double-forked daemon) is handed to the supervisor rather
// than to init, so that when the run ends the supervisor can kill every
// process the host ever started, however it detached, and reap them all.
// The subreaper setting belongs to the supervisor alone: the calling process
// is left as it was.
//
// The supervisor runs in a child of a process that may have many threads, so
// it uses system calls and no allocation. It talks to the caller through two
// pipes: it reports on `status` (8-byte notes, each written at once), and it
// ends the run when anything arrives on `control` or the caller closes it
// (the caller also closes it by dying).
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <cstdint>

namespace vantrel::policy::host_supervisor {

enum class Note : std::int32_t {
  Started = 1,      // value: the host's process id
  SpawnFailed = 2,  // value: the error number; Done follows
  Exited = 3,       // value: the host's raw wait status
  Done = 4,         // every process of the run has ended and been reaped
};

struct Message {
  std::int32_t note;
  std::int32_t value;
};

// Where the supervisor keeps its pipe ends: the host's three streams, then
// the two pipes to the caller. The spawn plan's file actions use these.
inline constexpr int kHostStdin = 3;
inline constexpr int kHostStdout = 4;
inline constexpr int kHostStderr = 5;
inline constexpr int kControl = 6;
inline constexpr int kStatus = 7;

// Everything the supervisor needs, prepared before the fork (the fork's
// child must not allocate).
struct SpawnPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  bool search_path = false;
  const posix_spawn_file_actions_t* actions = nullptr;
  const posix_spawnattr_t* attributes = nullptr;
  // The caller's pipe ends as numbered in the caller: moved to the fixed
  // numbers above; every other descriptor is closed.
  int host_stdin = -1, host_stdout = -1, host_stderr = -1, control = -1, status = -1;
  // Every descriptor of the run that the caller holds (its own ends): none
  // may stay open in the supervisor.
  int caller_ends[5] = {-1, -1, -1, -1, -1};
};

// Fills the file actions and attributes for the host: its streams on the
// fixed numbers, a process group of its own, an empty signal mask and the
// default action for the signals an embedding program or the supervisor
// ignores. Gives 0 or an error number.
int prepare_spawn(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes);

// The body of the forked supervisor; never returns.
[[noreturn]] void supervise(const SpawnPlan& plan);

}  // namespace vantrel::policy::host_supervisor
