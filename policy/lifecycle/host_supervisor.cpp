#include "policy/lifecycle/host_supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>

extern char** environ;

// The number is the same on every Linux architecture (the generic table).
#ifndef SYS_close_range
#define SYS_close_range 436
#endif

namespace vantrel::policy::host_supervisor {

int prepare_spawn(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes) {
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) return rc;
  rc = posix_spawnattr_init(&attributes);
  if (rc != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return rc;
  }
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored by an embedding interpreter (SIGPIPE), by the supervisor
  // (SIGPIPE) or by a caller that reaps nothing (SIGCHLD): the host gets
  // the default action of each.
  for (int signal : {SIGPIPE, SIGXFSZ, SIGCHLD}) sigaddset(&defaults, signal);
  const int steps[] = {
      posix_spawn_file_actions_adddup2(&actions, kHostStdin, STDIN_FILENO),
      posix_spawn_file_actions_adddup2(&actions, kHostStdout, STDOUT_FILENO),
      posix_spawn_file_actions_adddup2(&actions, kHostStderr, STDERR_FILENO),
      // Its own group, so that one signal reaches what it starts in it.
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
      posix_spawnattr_setpgroup(&attributes, 0),
      posix_spawnattr_setsigmask(&attributes, &none),
      posix_spawnattr_setsigdefault(&attributes, &defaults),
  };
  for (int step : steps) {
    if (step == 0) continue;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return step;
  }
  return 0;
}

namespace {

// ---- the forked child: system calls only, nothing allocated ------------------

void send(Note note, std::int32_t value) {
  Message m{static_cast<std::int32_t>(note), value};
  while (::write(kStatus, &m, sizeof m) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void give_up() { ::_exit(127); }

// Decimal digits of `n` appended at `out`; gives the new end.
char* append_number(char* out, long n) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

char* append_text(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

void close_from(int first) {
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
  // Kernels before 5.9: every number up to the limit.
  rlimit limit{};
  rlim_t last = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < last)
    last = limit.rlim_cur;
  for (rlim_t fd = static_cast<rlim_t>(first); fd < last; ++fd) ::close(static_cast<int>(fd));
}

// The parent of `pid` as /proc/{pid}/stat gives it, or -1.
pid_t parent_of(pid_t pid) {
  char path[48];
  char* end = append_text(append_number(append_text(path, "/proc/"), pid), "/stat");
  *end = '\0';
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[512];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return -1;
  // "pid (name) state ppid ...": the name may hold anything but ends at the
  // last ')'.
  ssize_t close = n - 1;
  while (close >= 0 && buf[close] != ')') --close;
  ssize_t i = close + 2;
  while (i < n && buf[i] != ' ') ++i;
  pid_t parent = 0;
  bool any = false;
  for (++i; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) {
    parent = parent * 10 + (buf[i] - '0');
    any = true;
  }
  return any ? parent : -1;
}

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Calls `visit(pid)` for every child of this process; false when the
// children cannot be listed at all.
template <class Visit>
bool for_each_child(Visit&& visit) {
  const pid_t self = ::getpid();
  char path[64];
  char* end = append_text(append_number(append_text(path, "/proc/self/task/"), self), "/children");
  *end = '\0';
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[4096];
    long value = -1;
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] >= '0' && buf[i] <= '9') {
          value = (value < 0 ? 0 : value * 10) + (buf[i] - '0');
        } else if (value >= 0) {
          visit(static_cast<pid_t>(value));
          value = -1;
        }
      }
    }
    if (value >= 0) visit(static_cast<pid_t>(value));
    ::close(fd);
    return true;
  }
  // Without the children file: every process whose parent is this one.
  int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  alignas(LinuxDirent64) char buf[8192];
  for (;;) {
    long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      auto* entry = reinterpret_cast<LinuxDirent64*>(buf + off);
      off += entry->d_reclen;
      pid_t pid = 0;
      const char* name = entry->d_name;
      if (*name == '\0') continue;
      for (; *name >= '0' && *name <= '9'; ++name) pid = pid * 10 + (*name - '0');
      if (*name == '\0' && parent_of(pid) == self) visit(pid);
    }
  }
  ::close(dir);
  return true;
}

// The raw wait status that waitpid would give for what waitid reported.
int wait_status(const siginfo_t& info) {
  switch (info.si_code) {
    case CLD_EXITED:
      return (info.si_status & 0xff) << 8;
    case CLD_KILLED:
      return info.si_status & 0x7f;
    case CLD_DUMPED:
      return (info.si_status & 0x7f) | 0x80;
    default:
      return info.si_status;
  }
}

// Children that ended besides the host: reaped as they end. The host is
// left unreaped, so that its process group id stays its own until the end.
void reap_others(pid_t host) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0 || info.si_pid == host) return;
    int status = 0;
    ::waitpid(info.si_pid, &status, WNOHANG);
  }
}

// Kills the host's group, then every child of this process, again and again:
// each process that ends hands its own children to this subreaper, so the
// whole tree is reached level by level, however it detached. Ends when no
// child is left.
void end_everything(pid_t host) {
  ::kill(-host, SIGKILL);
  for (;;) {
    for_each_child([](pid_t child) { ::kill(child, SIGKILL); });
    int reaped = 0;
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(-1, &status, WNOHANG);
      if (r > 0) {
        ++reaped;
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return;  // ECHILD: nothing left
      break;
    }
    if (reaped > 0) continue;
    int status = 0;
    pid_t r = ::waitpid(-1, &status, 0);
    if (r < 0 && errno == ECHILD) return;
  }
}

void move_descriptors(const SpawnPlan& plan) {
  const int sources[5] = {plan.host_stdin, plan.host_stdout, plan.host_stderr, plan.control, plan.status};
  int high[5];
  for (int i = 0; i < 5; ++i) {
    high[i] = ::fcntl(sources[i], F_DUPFD_CLOEXEC, 64);
    if (high[i] < 0) give_up();
  }
  for (int i = 0; i < 5; ++i)
    if (::dup3(high[i], kHostStdin + i, O_CLOEXEC) < 0) give_up();
  // A caller with its standard streams closed may have had pipe ends of this
  // run there: none may stay open here.
  int devnull = -1;
  for (int fd = 0; fd <= 2; ++fd) {
    bool ours = false;
    for (int s : sources) ours = ours || s == fd;
    for (int s : plan.caller_ends) ours = ours || s == fd;
    if (!ours) continue;
    if (devnull < 0) devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull < 0 || ::dup2(devnull, fd) < 0) give_up();
  }
  close_from(kStatus + 1);
}

}  // namespace

void supervise(const SpawnPlan& plan) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  // Children are waited for here, whatever the caller did with SIGCHLD.
  ::sigaction(SIGCHLD, &action, nullptr);
  // A caller gone away must not end the supervisor before it has cleaned up.
  action.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &action, nullptr);
  // Out of the caller's process group: a terminal's Ctrl-C goes to the
  // caller, which then ends the run through the control pipe.
  ::setpgid(0, 0);
  move_descriptors(plan);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

  pid_t host = -1;
  int rc = plan.search_path
               ? posix_spawnp(&host, plan.program, plan.actions, plan.attributes, plan.argv, environ)
               : posix_spawn(&host, plan.program, plan.actions, plan.attributes, plan.argv, environ);
  ::close(kHostStdin);
  ::close(kHostStdout);
  ::close(kHostStderr);
  if (rc != 0) {
    send(Note::SpawnFailed, rc);
    send(Note::Done, 0);
    ::_exit(0);
  }
  send(Note::Started, host);

  bool exited = false;
  for (;;) {
    pollfd control{kControl, POLLIN, 0};
    int ready = ::poll(&control, 1, 10);
    if (!exited) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(host), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == host) {
        exited = true;
        send(Note::Exited, wait_status(info));
      }
    }
    reap_others(host);
    // A byte, or the caller's end closed: the run is over either way.
    if (ready > 0) break;
  }
  end_everything(host);
  send(Note::Done, 0);
  ::_exit(0);
}

}  // namespace vantrel::policy::host_supervisor
