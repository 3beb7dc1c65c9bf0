#include "policy/lifecycle/hosting.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "policy/lifecycle/host_supervisor.h"
#include "sql/support/interruption.h"
#include "sql/support/os_error.h"

namespace vantrel::policy {

namespace {

namespace hs = host_supervisor;
using Clock = std::chrono::steady_clock;
static_assert(std::is_same_v<Clock::duration, std::chrono::nanoseconds>);

constexpr auto kPollStep = std::chrono::milliseconds(10);
constexpr auto kCleanupBudget = std::chrono::milliseconds(2000);
constexpr std::size_t kReadChunk = 8192;

PolicyError host_failed(std::string message) { return policy_errors::HostFailed{std::move(message)}; }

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

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// SIGPIPE blocked on the calling thread for the run: a host that closes its
// input early makes the write fail with EPIPE instead of ending the process.
// A SIGPIPE that the run raised is taken back before the mask is restored.
class PipeSignalBlock {
 public:
  PipeSignalBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    pending_before_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalBlock() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;
  void take_back_raised() {
    if (pending_before_) return;
    timespec zero{};
    sigtimedwait(&pipe_, nullptr, &zero);
  }

 private:
  sigset_t pipe_;
  sigset_t saved_;
  bool pending_before_ = false;
};

// The descriptors and buffers of one run, moved on by one thread with poll:
// the request written, both outputs read, the supervisor's notes taken.
// Nothing of it outlives the run.
class HostRun {
 public:
  explicit HostRun(const CustomHostInvocation& inv) : inv_(inv) {
    input_.reserve(inv.request.size() + 1);
    input_.append(inv.request);
    input_.push_back('\n');
  }
  ~HostRun() {
    // Every road out has ended the run already; should one not have, the
    // supervisor still ends everything once its control pipe closes.
    for (int* fd : {&in_, &out_, &err_, &control_, &status_}) close_fd(*fd);
    if (supervisor_ > 0 && !supervisor_reaped_) reap_supervisor(Clock::now() + kCleanupBudget);
  }
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  // Starts the supervisor, which starts the host; gives 0 or the error number.
  int start();
  // Until the supervisor says whether the host started: a program that
  // cannot start fails as such, whatever the time-out.
  Status<PolicyError> await_start();
  // Waits for at most `wait` for any pipe, then moves what is ready.
  void pump(std::chrono::milliseconds wait);
  // Ends every process of the run and reaps it; the outputs are read to
  // their end on the way.
  Status<PolicyError> terminate();

  std::optional<int> spawn_error() const { return spawn_error_; }
  std::optional<int> host_status() const { return host_status_; }
  std::optional<PolicyError>& capture_error() { return capture_error_; }
  bool supervisor_lost() const { return status_ < 0 && !done_; }
  int write_error() const { return write_error_; }
  std::string take_stdout() { return std::move(out_bytes_); }
  std::string take_stderr() { return std::move(err_bytes_); }

 private:
  void write_input();
  void read_output(int& fd, std::string& into, CaptureStream stream, std::uint64_t limit);
  void read_notes();
  bool reap_supervisor(Clock::time_point until);

  const CustomHostInvocation& inv_;
  std::string input_;
  std::size_t written_ = 0;
  int write_error_ = 0;
  int in_ = -1, out_ = -1, err_ = -1, control_ = -1, status_ = -1;
  pid_t supervisor_ = -1;
  bool supervisor_reaped_ = false;
  std::string out_bytes_, err_bytes_;
  std::optional<PolicyError> capture_error_;
  std::optional<int> spawn_error_;
  std::optional<int> host_status_;
  bool started_ = false;
  bool done_ = false;
  char notes_[sizeof(hs::Message)] = {};
  std::size_t note_bytes_ = 0;
  PipeSignalBlock pipe_signal_;
};

int HostRun::start() {
  std::vector<std::string> words;
  words.reserve(inv_.arguments.size() + 1);
  words.emplace_back(inv_.program);
  words.insert(words.end(), inv_.arguments.begin(), inv_.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    // A NUL would silently cut the word short and run something else.
    if (word.find('\0') != std::string::npos) return EINVAL;
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, control[2] = {-1, -1}, status[2] = {-1, -1};
  auto close_pipes = [&] {
    for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1], &control[0], &control[1], &status[0],
                    &status[1]})
      close_fd(*fd);
  };
  for (int* p : {in, out, err, control, status}) {
    if (::pipe2(p, O_CLOEXEC) != 0) {
      int e = errno;
      close_pipes();
      return e;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (int rc = hs::prepare_spawn(actions, attributes); rc != 0) {
    close_pipes();
    return rc;
  }
  hs::SpawnPlan plan;
  plan.program = argv[0];
  plan.argv = argv.data();
  plan.search_path = inv_.program.find('/') == std::string_view::npos;
  plan.actions = &actions;
  plan.attributes = &attributes;
  plan.host_stdin = in[0];
  plan.host_stdout = out[1];
  plan.host_stderr = err[1];
  plan.control = control[0];
  plan.status = status[1];
  const int caller_ends[5] = {in[1], out[0], err[0], control[1], status[0]};
  for (int i = 0; i < 5; ++i) plan.caller_ends[i] = caller_ends[i];

  pid_t pid = ::fork();
  if (pid == 0) hs::supervise(plan);
  int fork_error = errno;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(err[1]);
  close_fd(control[0]);
  close_fd(status[1]);
  if (pid < 0) {
    close_pipes();
    return fork_error;
  }
  supervisor_ = pid;
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  control_ = control[1];
  status_ = status[0];
  for (int fd : {in_, out_, err_, status_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return 0;
}

void HostRun::write_input() {
  while (written_ < input_.size()) {
    ssize_t n = ::write(in_, input_.data() + written_, input_.size() - written_);
    if (n > 0) {
      written_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    write_error_ = n < 0 ? errno : EIO;
    if (write_error_ == EPIPE) pipe_signal_.take_back_raised();
    break;
  }
  // All of it, or a failure: either way the host reads no more.
  close_fd(in_);
}

void HostRun::read_output(int& fd, std::string& into, CaptureStream stream, std::uint64_t limit) {
  char chunk[kReadChunk];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n < 0) {
      if (!capture_error_) capture_error_ = host_io_error(errno);
      close_fd(fd);
      return;
    }
    if (n == 0) {
      close_fd(fd);
      return;
    }
    std::uint64_t room = limit > into.size() ? limit - into.size() : 0;
    if (room < static_cast<std::uint64_t>(n)) {
      if (!capture_error_) capture_error_ = PolicyError(policy_errors::HostCaptureLimit{stream, limit});
      close_fd(fd);
      return;
    }
    into.append(chunk, static_cast<std::size_t>(n));
  }
}

void HostRun::read_notes() {
  for (;;) {
    ssize_t n = ::read(status_, notes_ + note_bytes_, sizeof notes_ - note_bytes_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {
      close_fd(status_);  // the supervisor has gone
      return;
    }
    note_bytes_ += static_cast<std::size_t>(n);
    if (note_bytes_ < sizeof notes_) continue;
    note_bytes_ = 0;
    hs::Message m;
    std::memcpy(&m, notes_, sizeof m);
    switch (static_cast<hs::Note>(m.note)) {
      case hs::Note::Started:
        started_ = true;
        break;
      case hs::Note::SpawnFailed:
        spawn_error_ = m.value;
        break;
      case hs::Note::Exited:
        host_status_ = m.value;
        break;
      case hs::Note::Done:
        done_ = true;
        break;
    }
  }
}

void HostRun::pump(std::chrono::milliseconds wait) {
  pollfd fds[4];
  nfds_t count = 0;
  auto watch = [&](int fd, short events) {
    if (fd >= 0) fds[count++] = pollfd{fd, events, 0};
  };
  watch(in_, POLLOUT);
  watch(out_, POLLIN);
  watch(err_, POLLIN);
  watch(status_, POLLIN);
  if (count == 0) return;
  if (::poll(fds, count, static_cast<int>(wait.count())) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    int fd = fds[i].fd;
    if (fd == in_) {
      write_input();
    } else if (fd == out_) {
      read_output(out_, out_bytes_, CaptureStream::Stdout, inv_.stdout_limit);
    } else if (fd == err_) {
      read_output(err_, err_bytes_, CaptureStream::Stderr, inv_.stderr_limit);
    } else if (fd == status_) {
      read_notes();
    }
  }
}

Status<PolicyError> HostRun::await_start() {
  const Clock::time_point until = Clock::now() + kCleanupBudget;
  while (!started_ && !spawn_error_ && status_ >= 0) {
    if (Clock::now() >= until) return make_err(host_failed("custom host supervisor did not start the host"));
    pump(kPollStep);
  }
  return ok_unit();
}

bool HostRun::reap_supervisor(Clock::time_point until) {
  // The supervisor exits right after its last note. A caller that ignores
  // SIGCHLD has it reaped by the system: ECHILD then means it is gone.
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(supervisor_, &status, WNOHANG);
    if (r == supervisor_ || (r < 0 && errno == ECHILD)) {
      supervisor_reaped_ = true;
      return true;
    }
    if (r < 0 && errno != EINTR) return false;
    if (Clock::now() >= until) return false;
    ::usleep(1000);
  }
}

Status<PolicyError> HostRun::terminate() {
  const Clock::time_point cleanup_deadline = Clock::now() + kCleanupBudget;
  const std::string too_slow =
      "custom host process group did not terminate within " + std::to_string(kCleanupBudget.count()) + "ms";
  // Any byte, or the end closed: the supervisor kills every process of the
  // run, reaps them all and says Done.
  close_fd(control_);
  // Until then, and until both outputs end, keep reading, so that no
  // process waits on a full pipe.
  while (!done_ && status_ >= 0) {
    if (Clock::now() >= cleanup_deadline) return make_err(host_failed(too_slow));
    pump(kPollStep);
  }
  while (out_ >= 0 || err_ >= 0) {
    if (Clock::now() >= cleanup_deadline) return make_err(host_failed(too_slow));
    pump(kPollStep);
  }
  // Every reader of the input is gone: what is left of the request fails.
  if (in_ >= 0) write_input();
  if (!reap_supervisor(cleanup_deadline)) return make_err(host_failed(too_slow));
  return ok_unit();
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

  HostRun run(invocation);
  if (int e = run.start(); e != 0) return make_err(host_io_error(e));
  if (auto started = run.await_start(); !started.ok()) {
    VANTREL_TRY(run.terminate());
    return std::move(started).take_error();
  }
  for (;;) {
    run.pump(kPollStep);
    if (std::optional<int> e = run.spawn_error()) {
      VANTREL_TRY(run.terminate());
      return make_err(host_io_error(*e));
    }
    if (run.capture_error()) {
      PolicyError error = std::move(*run.capture_error());
      VANTREL_TRY(run.terminate());
      return make_err(std::move(error));
    }
    if (std::optional<int> status = run.host_status()) {
      // Whatever the host left behind is ended with it; its outputs are then
      // read to their end.
      VANTREL_TRY(run.terminate());
      if (run.capture_error()) return make_err(std::move(*run.capture_error()));
      if (*status == 0 && run.write_error() != 0) return make_err(host_io_error(run.write_error()));
      return CustomHostOutput{run.take_stdout(), run.take_stderr(), *status};
    }
    if (run.supervisor_lost()) {
      VANTREL_TRY(run.terminate());
      return make_err(host_failed("custom host supervisor ended unexpectedly"));
    }
    // Ctrl-C, or the caller's other way of asking the call to stop.
    if (interruption_requested()) {
      VANTREL_TRY(run.terminate());
      return make_err(host_failed(std::string(kInterruptedMessage)));
    }
    if (Clock::now() >= *deadline) {
      VANTREL_TRY(run.terminate());
      return make_err(PolicyError(policy_errors::HostTimeout{timeout_ms}));
    }
  }
}

}  // namespace vantrel::policy
