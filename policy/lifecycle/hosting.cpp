#include "policy/lifecycle/hosting.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "policy/file_io.h"
#include "sql/support/internal_failure.h"
#include "sql/support/os_error.h"

extern char** environ;

namespace vantrel::policy {

namespace {

using Clock = std::chrono::steady_clock;
static_assert(std::is_same_v<Clock::duration, std::chrono::nanoseconds>);

constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr auto kCleanupBudget = std::chrono::milliseconds(2000);
constexpr std::size_t kReadChunk = 8192;

// One result handed from a worker thread to the caller. The first delivery
// counts; closing without one tells the caller the worker gave up.
template <class T>
class Channel {
 public:
  enum class Wait { Value, Closed, TimedOut };

  void deliver(T v) {
    {
      std::lock_guard l(m_);
      if (!value_ && !closed_) value_.emplace(std::move(v));
    }
    cv_.notify_all();
  }
  void close() {
    {
      std::lock_guard l(m_);
      closed_ = true;
    }
    cv_.notify_all();
  }
  std::optional<T> try_take() {
    std::lock_guard l(m_);
    return take();
  }
  // A deadline already passed still takes a delivered value.
  Wait wait_until(Clock::time_point deadline, std::optional<T>& out) {
    std::unique_lock l(m_);
    cv_.wait_until(l, deadline, [&] { return value_.has_value() || closed_; });
    if (value_) {
      out = take();
      return Wait::Value;
    }
    return closed_ ? Wait::Closed : Wait::TimedOut;
  }

 private:
  std::optional<T> take() {
    std::optional<T> v = std::move(value_);
    value_.reset();
    return v;
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::optional<T> value_;
  bool closed_ = false;
};

template <class T>
struct CloseOnExit {
  Channel<T>& channel;
  ~CloseOnExit() { channel.close(); }
};

using Captured = Result<std::string, PolicyError>;

// What the caller shares with the three I/O workers. Workers are detached
// and may outlive the call, so they hold this by reference count and own
// their pipe ends and a copy of the request.
struct HostWorkers {
  Channel<Captured> stdout_result;
  Channel<Captured> stderr_result;
  Channel<int> write_result;  // 0 or the error number
  Channel<PolicyError> capture_event;
  std::atomic<bool> writer_done{false};
  std::atomic<bool> stdout_done{false};
  std::atomic<bool> stderr_done{false};

  bool all_done() const { return writer_done && stdout_done && stderr_done; }
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

PolicyError host_failed(std::string message) { return policy_errors::HostFailed{std::move(message)}; }

template <class F>
bool start_detached(F&& body) {
  try {
    std::thread(std::forward<F>(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

std::optional<Clock::time_point> deadline_after(Clock::time_point now, HostDuration timeout) {
  constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
  auto now_ns = static_cast<std::uint64_t>(std::max<std::int64_t>(0, now.time_since_epoch().count()));
  std::uint64_t room = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - now_ns;
  if (timeout.seconds > room / kNanosPerSecond) return std::nullopt;
  std::uint64_t total = timeout.seconds * kNanosPerSecond;
  if (timeout.nanoseconds > room - total) return std::nullopt;
  total += timeout.nanoseconds;
  return now + std::chrono::nanoseconds(static_cast<std::int64_t>(total));
}

// Whether the leader has exited, leaving it unreaped: while it is a zombie
// its pid, and so its group id, cannot be given to another process.
int leader_exit_query(pid_t pid, bool& exited) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      exited = info.si_pid == pid;
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

void request_writer(std::shared_ptr<HostWorkers> w, int fd, std::string request) {
  {
    CloseOnExit<int> closer{w->write_result};
    // A host that closes its input early must not end this process by
    // SIGPIPE: the write fails with EPIPE instead, and the signal it left
    // pending on this thread is taken back.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    int err = write_fully(fd, request);
    if (err == 0) err = write_fully(fd, "\n");
    ::close(fd);
    if (err == EPIPE) {
      timespec zero{};
      sigtimedwait(&pipe_signal, nullptr, &zero);
    }
    w->write_result.deliver(err);
  }
  w->writer_done = true;
}

void stream_reader(std::shared_ptr<HostWorkers> w, int fd, CaptureStream stream, std::uint64_t limit) {
  bool is_stdout = stream == CaptureStream::Stdout;
  Channel<Captured>& result = is_stdout ? w->stdout_result : w->stderr_result;
  {
    CloseOnExit<Captured> closer{result};
    try {
      Captured captured = read_capped_stream(fd, stream, limit);
      ::close(fd);
      if (!captured.ok() && captured.error().is<policy_errors::HostCaptureLimit>())
        w->capture_event.deliver(captured.error());
      result.deliver(std::move(captured));
    } catch (...) {
      ::close(fd);  // no result: the caller reports the worker stopped
    }
  }
  (is_stdout ? w->stdout_done : w->stderr_done) = true;
}

// A worker thread could not be started: stop the host synchronously and
// give up as an internal failure.
[[noreturn]] void abandon_host(pid_t pid, std::initializer_list<int*> fds) {
  ::killpg(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  for (int* fd : fds) close_fd(*fd);
  internal_failure("could not start a custom host thread");
}

// Kills the host's group and reaps the leader, once the I/O workers are
// done; gives the leader's raw wait status.
Result<int, PolicyError> terminate_host_group(pid_t pid, const HostWorkers& w) {
  const Clock::time_point cleanup_deadline = Clock::now() + kCleanupBudget;
  const std::string too_slow =
      "custom host process group did not terminate within " + std::to_string(kCleanupBudget.count()) + "ms";
  if (::killpg(pid, SIGKILL) != 0) {
    int err = errno;
    bool exited = false;
    if (err != ESRCH || leader_exit_query(pid, exited) != 0 || !exited)
      return make_err(host_failed("could not terminate custom host process group: " + os_error_text(err)));
  }
  // Reaps every child of ours in the group; the leader is the only one.
  using Reaped = Result<int, int>;  // the leader's status, or an error number
  auto reaper = std::make_shared<Channel<Reaped>>();
  bool started = start_detached([reaper, pid] {
    CloseOnExit<Reaped> closer{*reaper};
    std::optional<int> leader;
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(-pid, &status, 0);
      if (r < 0) {
        if (errno == EINTR) continue;
        if (errno == ECHILD && leader) break;
        reaper->deliver(make_err(errno));
        return;
      }
      if (r == pid) leader = status;
    }
    reaper->deliver(*leader);
  });
  if (!started) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    internal_failure("could not start the custom host reaper");
  }
  while (!w.all_done()) {
    if (Clock::now() >= cleanup_deadline) return make_err(host_failed(too_slow));
    std::this_thread::sleep_for(kPollStep);
  }
  std::optional<Reaped> reaped;
  if (reaper->wait_until(cleanup_deadline, reaped) != Channel<Reaped>::Wait::Value)
    return make_err(host_failed(too_slow));
  if (!reaped->ok())
    return make_err(host_failed("could not reap custom host process group: " + os_error_text(reaped->error())));
  return reaped->value();
}

struct Collected {
  std::string stdout_bytes;
  std::string stderr_bytes;
  int write_error = 0;
};

// One worker's result, awaited no later than the run's deadline.
template <class T>
Result<T, PolicyError> await_result(Channel<T>& channel, Clock::time_point deadline, std::uint64_t timeout_ms) {
  std::optional<T> got;
  switch (channel.wait_until(deadline, got)) {
    case Channel<T>::Wait::Value:
      return std::move(*got);
    case Channel<T>::Wait::Closed:
      return make_err(host_failed("custom host I/O worker stopped without a result"));
    case Channel<T>::Wait::TimedOut:
      break;
  }
  return make_err(PolicyError(policy_errors::HostTimeout{timeout_ms}));
}

// The workers' results after the host has exited: standard output, standard
// error, then the request write.
Result<Collected, PolicyError> collect_host_outputs(HostWorkers& w, Clock::time_point deadline,
                                                    std::uint64_t timeout_ms) {
  Collected c;
  VANTREL_ASSIGN_OR_RETURN(Captured out, await_result(w.stdout_result, deadline, timeout_ms));
  if (!out.ok()) return make_err(std::move(out).error());
  VANTREL_ASSIGN_OR_RETURN(Captured err, await_result(w.stderr_result, deadline, timeout_ms));
  if (!err.ok()) return make_err(std::move(err).error());
  VANTREL_ASSIGN_OR_RETURN(c.write_error, await_result(w.write_result, deadline, timeout_ms));
  c.stdout_bytes = std::move(out).value();
  c.stderr_bytes = std::move(err).value();
  return c;
}

// Starts the program in a process group of its own with all three standard
// streams on the given pipe ends; gives 0 or the error number.
int spawn_host(const CustomHostInvocation& inv, int child_in, int child_out, int child_err, pid_t& pid) {
  std::vector<std::string> words;
  words.reserve(inv.arguments.size() + 1);
  words.emplace_back(inv.program);
  words.insert(words.end(), inv.arguments.begin(), inv.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    // A NUL would silently cut the word short and run something else.
    if (word.find('\0') != std::string::npos) return EINVAL;
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, child_out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, child_err, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Own group, so one signal reaches everything the host starts; default
  // handling for the signals an embedding interpreter ignores.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  bool search_path = inv.program.find('/') == std::string_view::npos;
  int rc = search_path ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                       : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

PolicyError host_io_error(int err) { return policy_errors::HostLaunch{os_error_text(err)}; }

std::uint64_t timeout_millis(HostDuration timeout) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t sub = timeout.nanoseconds / 1'000'000;
  if (timeout.seconds > (kMax - sub) / 1000) return kMax;
  return timeout.seconds * 1000 + sub;
}

Result<std::string, PolicyError> read_capped_stream(int fd, CaptureStream stream, std::uint64_t limit) {
  std::string captured;
  char chunk[kReadChunk];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_err(host_io_error(errno));
    }
    if (n == 0) return captured;
    std::uint64_t room = limit > captured.size() ? limit - captured.size() : 0;
    if (room < static_cast<std::uint64_t>(n))
      return make_err(PolicyError(policy_errors::HostCaptureLimit{stream, limit}));
    captured.append(chunk, static_cast<std::size_t>(n));
  }
}

Result<CustomHostOutput, PolicyError> run_custom_host(const CustomHostInvocation& invocation) {
  // Fixed before the start, so start-up time counts against the time-out.
  std::optional<Clock::time_point> deadline = deadline_after(Clock::now(), invocation.timeout);
  if (!deadline) return make_err(PolicyError(policy_errors::Invalid{"custom host timeout is too large"}));
  const std::uint64_t timeout_ms = timeout_millis(invocation.timeout);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto close_all = [&] {
    for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) close_fd(*fd);
  };
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    int e = errno;
    close_all();
    return make_err(host_io_error(e));
  }
  pid_t pid = -1;
  int rc = spawn_host(invocation, in[0], out[1], err[1], pid);
  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(err[1]);
  if (rc != 0) {
    close_all();
    return make_err(host_io_error(rc));
  }

  auto w = std::make_shared<HostWorkers>();
  if (!start_detached([w, fd = in[1], request = std::string(invocation.request)]() mutable {
        request_writer(std::move(w), fd, std::move(request));
      }))
    abandon_host(pid, {&in[1], &out[0], &err[0]});
  in[1] = -1;
  if (!start_detached([w, fd = out[0], limit = invocation.stdout_limit] {
        stream_reader(w, fd, CaptureStream::Stdout, limit);
      }))
    abandon_host(pid, {&out[0], &err[0]});
  out[0] = -1;
  if (!start_detached([w, fd = err[0], limit = invocation.stderr_limit] {
        stream_reader(w, fd, CaptureStream::Stderr, limit);
      }))
    abandon_host(pid, {&err[0]});
  err[0] = -1;

  for (;;) {
    if (std::optional<PolicyError> event = w->capture_event.try_take()) {
      VANTREL_TRY(terminate_host_group(pid, *w));
      return make_err(std::move(*event));
    }
    bool exited = false;
    if (int e = leader_exit_query(pid, exited); e != 0) {
      VANTREL_TRY(terminate_host_group(pid, *w));
      return make_err(host_io_error(e));
    }
    if (exited) {
      // The group is killed while the leader is still unreaped, then
      // reaped: this also ends whatever the host left behind.
      VANTREL_ASSIGN_OR_RETURN(int status, terminate_host_group(pid, *w));
      VANTREL_ASSIGN_OR_RETURN(Collected c, collect_host_outputs(*w, *deadline, timeout_ms));
      if (status == 0 && c.write_error != 0) return make_err(host_io_error(c.write_error));
      return CustomHostOutput{std::move(c.stdout_bytes), std::move(c.stderr_bytes), status};
    }
    if (Clock::now() < *deadline) {
      std::this_thread::sleep_for(kPollStep);
      continue;
    }
    VANTREL_TRY(terminate_host_group(pid, *w));
    return make_err(PolicyError(policy_errors::HostTimeout{timeout_ms}));
  }
}

}  // namespace vantrel::policy
