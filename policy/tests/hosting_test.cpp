// The custom host runner against real child programs: small shell scripts
// written into a temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "policy/lifecycle/hosting.h"
#include "sql/support/interruption.h"

namespace vantrel::policy {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Runs real shell scripts through run_custom_host and checks the captured streams, the raw wait
// status, the error texts, the time taken and what is left running afterwards. Each test gets a
// fresh folder; it writes a script there, takes an invocation with roomy defaults, and narrows the
// limits or the timeout before the run. Scripts that start long sleeps write process ids into the
// folder, which the test reads back and polls through /proc until the process has ended. The last
// tests call timeout_millis and read_capped_stream directly, without the fixture.
class HostRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vantrel-host-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An executable script holding `body` after a shell line.
  std::string script(const std::string& name, const std::string& body) {
    fs::path p = dir_ / name;
    // The temporary stream closes at the end of this statement. That must happen before the script
    // is run, because Linux refuses to execute a file that is still open for writing. An existing
    // script of the same name is overwritten, which the table tests rely on.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }

  // The invocation borrows its texts: the fixture keeps them alive.
  CustomHostInvocation invocation(std::string program, std::string_view request = "{}") {
    CustomHostInvocation inv;
    inv.program = programs_.emplace_back(std::move(program));
    inv.request = request;
    inv.stdout_limit = 16 * 1024 * 1024;
    inv.stderr_limit = 1024 * 1024;
    // Seconds and nanoseconds. Ten seconds lies above the five-second bounds in the tests, so a
    // run that ends only by timing out fails those bounds.
    inv.timeout = {10, 0};
    return inv;
  }

  // Alive and not a zombie waiting for its parent to collect it.
  static bool process_running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A process that has been collected has no stat file, so the read fails and it counts as gone.
    if (!std::getline(stat, line)) return false;
    // The command name stands in parentheses and may itself hold spaces or a closing parenthesis,
    // so the search starts from the end. In "812 (sleep) S 1" the last parenthesis is at index 10
    // and the state letter at 12.
    std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
  }
  // Polls every 10 ms, because a killed process may take a moment to disappear. The state is read
  // before the clock, so even a zero budget gets one look.
  static bool gone_within(pid_t pid, std::chrono::milliseconds budget) {
    auto end = steady_clock::now() + budget;
    while (process_running(pid)) {
      if (steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  pid_t read_pid(const std::string& name) {
    std::ifstream in(dir_ / name);
    // Stays 0 when the file is missing or empty, which tells the caller that no process id was
    // written.
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  fs::path dir_;
  // A deque does not move its elements when one is added at the end, so texts borrowed by earlier
  // invocations stay valid when a test makes several.
  std::deque<std::string> programs_;
};

TEST_F(HostRunner, NormalHostGetsTheRequestAndItsOutputIsCaptured) {
  // The request arrives with one line feed after it, then end of input.
  std::string host = script("echo.sh", "cat; printf 'note' >&2");
  auto r = run_custom_host(invocation(host, "{\"a\":1}"));
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(r->stdout_bytes, "{\"a\":1}\n");
  EXPECT_EQ(r->stderr_bytes, "note");
  EXPECT_EQ(r->status, 0);
}

TEST_F(HostRunner, ArgumentsAndPathLookup) {
  // With sh -c, the first word after the script becomes $0 and the next $1. The space inside
  // "second word" shows that arguments arrive whole and are not split again. The leading cat
  // drains the request, so the host does not exit with input unread.
  std::vector<std::string> args = {"-c", "cat >/dev/null; printf '%s|%s' \"$0\" \"$1\"", "first", "second word"};
  CustomHostInvocation inv = invocation("sh");  // no slash: found on PATH
  inv.arguments = args;
  auto r = run_custom_host(inv);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(r->stdout_bytes, "first|second word");
}

TEST_F(HostRunner, FailingExitIsReturnedWithItsOutput) {
  std::string host = script("fail.sh", "cat >/dev/null; echo out; echo err >&2; exit 3");
  auto r = run_custom_host(invocation(host));
  // A host that ran and exited with a failure code is a successful run. Errors are kept for runs
  // that could not start or finish properly, and the caller judges the exit code itself.
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  ASSERT_TRUE(WIFEXITED(r->status));
  EXPECT_EQ(WEXITSTATUS(r->status), 3);
  EXPECT_EQ(r->stdout_bytes, "out\n");
  EXPECT_EQ(r->stderr_bytes, "err\n");
}

TEST_F(HostRunner, ProgramThatCannotStart) {
  struct Case {
    std::string program;
    std::string message;
  };
  // Created without execute permission, unlike the files from script, so that starting it gives
  // "Permission denied" and not "No such file".
  std::string not_executable = (dir_ / "plain.txt").string();
  std::ofstream(not_executable) << "text";
  // The last program name has a zero byte inside, so its length of 4 is given explicitly. Cut at
  // that byte it would read "sh", which exists on PATH, and the wrong program would start.
  const Case cases[] = {
      {(dir_ / "absent").string(), "could not launch custom host: No such file or directory (os error 2)"},
      {"vantrel-no-such-host-program", "could not launch custom host: No such file or directory (os error 2)"},
      {not_executable, "could not launch custom host: Permission denied (os error 13)"},
      {std::string("sh\0x", 4), "could not launch custom host: Invalid argument (os error 22)"},
  };
  for (const Case& c : cases) {
    auto r = run_custom_host(invocation(c.program));
    ASSERT_FALSE(r.ok()) << c.program;
    EXPECT_EQ(r.error().to_string(), c.message);
  }
}

TEST_F(HostRunner, HangingHostIsKilledWithItsChildrenAtTheTimeout) {
  // The shell stores the id of its background sleep through $! and then stays alive in a second
  // sleep, so both host and child are running when the timeout strikes.
  std::string host = script("hang.sh", "sleep 30 & echo $! > " + (dir_ / "child.pid").string() + "; sleep 30");
  CustomHostInvocation inv = invocation(host);
  inv.timeout = {0, 300'000'000};
  auto start = steady_clock::now();
  auto r = run_custom_host(inv);
  auto took = steady_clock::now() - start;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "custom host exceeded its 300ms execution timeout");
  // The lower bound shows that the host was given its whole 300 ms; the upper one that nobody
  // waited for the 30-second sleeps.
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(5));
  pid_t child = read_pid("child.pid");
  // Without this check an id of 0 would look like an ended process, since /proc has no entry for
  // it, and the next line would prove nothing.
  ASSERT_GT(child, 0);
  EXPECT_TRUE(gone_within(child, std::chrono::seconds(2)));
}

TEST_F(HostRunner, GrandchildHoldingOutputOpenIsEndedWithTheGroup) {
  // The host exits at once; its background child keeps standard output
  // open and would keep the readers waiting for 30 seconds.
  std::string host = script("leave.sh", "cat >/dev/null; echo done; sleep 30 & echo $! > " +
                                            (dir_ / "child.pid").string() + "; exit 4");
  auto start = steady_clock::now();
  auto r = run_custom_host(invocation(host));
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(r->stdout_bytes, "done\n");
  // The status is the host's own exit, not the kill sent to its group.
  ASSERT_TRUE(WIFEXITED(r->status));
  EXPECT_EQ(WEXITSTATUS(r->status), 4);
  pid_t child = read_pid("child.pid");
  ASSERT_GT(child, 0);
  EXPECT_TRUE(gone_within(child, std::chrono::seconds(2)));
}

TEST_F(HostRunner, ProcessesThatLeaveTheHostsGroupAreEndedToo) {
  // Each host leaves a process outside its process group, which writes its
  // process id to left.pid; the runs must end it and return at once.
  struct Case {
    const char* name;
    std::string body;
  };
  const std::string pid_file = (dir_ / "left.pid").string();
  // Each process records its id with $$ and then uses exec, so the sleep keeps the recorded id. In
  // the third case the dollar signs are escaped so that the innermost shell expands them;
  // otherwise the file would name the shell in the middle.
  const Case cases[] = {
      {"a child in a session of its own holding standard output",
       "setsid sh -c 'echo $$ > " + pid_file + "; exec sleep 30' &"},
      {"a daemon forked twice with its streams closed",
       "( sh -c 'echo $$ > " + pid_file + "; exec sleep 30' </dev/null >/dev/null 2>&1 & )"},
      {"a new session started from a new session",
       "setsid sh -c 'setsid sh -c \"echo \\$\\$ > " + pid_file + "; exec sleep 30\" & exec sleep 30' &"},
  };
  for (const Case& c : cases) {
    // A file left from the previous case would satisfy the script's waiting loop at once, and the
    // test would then check an old process id.
    fs::remove(pid_file);
    // The host waits until the id file has content before it exits, so the process that left the
    // group surely exists when the run comes to clean up.
    std::string host = script("leave.sh", "cat >/dev/null; " + c.body + "\nwhile [ ! -s " + pid_file +
                                              " ]; do sleep 0.05; done\necho done");
    auto start = steady_clock::now();
    auto r = run_custom_host(invocation(host));
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().to_string();
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    EXPECT_EQ(r->stdout_bytes, "done\n") << c.name;
    EXPECT_EQ(r->status, 0) << c.name;
    pid_t left = read_pid("left.pid");
    ASSERT_GT(left, 0) << c.name;
    EXPECT_TRUE(gone_within(left, std::chrono::seconds(2))) << c.name;
  }
}

TEST_F(HostRunner, NoThreadOrDescriptorOutlivesARun) {
  // Listing /proc/self/fd opens a descriptor of its own. It is part of both the earlier and the
  // later count, so it cancels out.
  auto count = [](const char* folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator{});
  };
  std::string host = script("leave.sh", "cat >/dev/null; setsid sleep 30 & echo done");
  // A first run before counting puts whatever is set up once per process into the baseline. The
  // three later runs must then add nothing; a leak of one descriptor per run would show as three.
  ASSERT_TRUE(run_custom_host(invocation(host)).ok());
  const auto threads = count("/proc/self/task");
  const auto descriptors = count("/proc/self/fd");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run_custom_host(invocation(host)).ok());
  EXPECT_EQ(count("/proc/self/task"), threads);
  EXPECT_EQ(count("/proc/self/fd"), descriptors);
}

TEST_F(HostRunner, InterruptedCallEndsTheHostAtOnce) {
  // The probe says "stop" once 300 ms have passed.
  struct Clock {
    steady_clock::time_point stop_at;
  } clock{steady_clock::now() + std::chrono::milliseconds(300)};
  // The lambda captures nothing and finds its deadline through the void pointer, so clock must
  // outlive the call object and the scope that refers to it.
  CallInterruption call([](void* c) { return steady_clock::now() >= static_cast<Clock*>(c)->stop_at; }, &clock);
  InterruptionScope scope(&call);
  std::string host = script("hang.sh", "echo $$ > " + (dir_ / "host.pid").string() + "; sleep 30");
  auto start = steady_clock::now();
  auto r = run_custom_host(invocation(host));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "custom host failed: " + std::string(kInterruptedMessage));
  // Two seconds is well under both the 10-second timeout and the 30-second sleep, so only the
  // interruption can explain so early an end.
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(2));
  pid_t host_pid = read_pid("host.pid");
  ASSERT_GT(host_pid, 0);
  EXPECT_TRUE(gone_within(host_pid, std::chrono::seconds(1)));
}

TEST_F(HostRunner, CallerThatIgnoresChildSignals) {
  // With SIGCHLD ignored the system reaps children unasked: the host's
  // status still comes back, and the run still ends what the host left.
  struct sigaction ignore {}, saved{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
  std::string host = script("exit.sh", "cat >/dev/null; sleep 30 & echo $! > " + (dir_ / "child.pid").string() +
                                           "; echo out; exit 5");
  auto r = run_custom_host(invocation(host));
  // Restored before any assertion can leave the test, because the signal setting belongs to the
  // whole process and would carry over into later tests.
  sigaction(SIGCHLD, &saved, nullptr);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(r->stdout_bytes, "out\n");
  ASSERT_TRUE(WIFEXITED(r->status));
  EXPECT_EQ(WEXITSTATUS(r->status), 5);
  EXPECT_TRUE(gone_within(read_pid("child.pid"), std::chrono::seconds(2)));
}

TEST_F(HostRunner, ChattyHostOnBothStreamsDoesNotDeadlock) {
  // Far more than a pipe holds, on standard error first, while the request
  // (also larger than a pipe) waits to be read.
  std::string host = script("chatty.sh",
                            "head -c 3000000 /dev/zero >&2; cat >/dev/null; head -c 3000000 /dev/zero; "
                            "head -c 1000 /dev/zero >&2");
  std::string request(1 << 20, 'r');
  CustomHostInvocation inv = invocation(host, request);
  inv.stdout_limit = 4'000'000;
  inv.stderr_limit = 4'000'000;
  // If the whole request were written before any output was read, the host would block on its full
  // standard error pipe, the runner on the full request pipe, and neither would move until the
  // timeout.
  auto r = run_custom_host(inv);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  EXPECT_EQ(r->stdout_bytes.size(), 3'000'000u);
  EXPECT_EQ(r->stderr_bytes.size(), 3'001'000u);
}

TEST_F(HostRunner, CaptureLimits) {
  struct Case {
    const char* name;
    const char* body;
    std::uint64_t stdout_limit;
    std::uint64_t stderr_limit;
    const char* message;  // nullptr: succeeds
    // When both streams flood, whichever reader passes its limit first wins;
    // the scheduler decides which, so either report is right.
    const char* other_message = nullptr;
  };
  // The limit itself is still allowed: 100000 bytes pass with a limit of 100000, and 100001 fail.
  const Case cases[] = {
      {"stdout exactly at its limit", "head -c 100000 /dev/zero", 100000, 10, nullptr},
      {"stdout one byte over", "head -c 100001 /dev/zero", 100000, 10,
       "custom host stdout exceeded its 100000-byte capture limit"},
      {"stderr one byte over", "head -c 11 /dev/zero >&2", 100000, 10,
       "custom host stderr exceeded its 10-byte capture limit"},
      {"flood on both streams", "head -c 50000000 /dev/zero & head -c 50000000 /dev/zero >&2; wait", 16777216,
       1048576, "custom host stderr exceeded its 1048576-byte capture limit",
       "custom host stdout exceeded its 16777216-byte capture limit"},
      {"endless flood", "yes", 1 << 20, 1 << 20, "custom host stdout exceeded its 1048576-byte capture limit"},
  };
  for (const Case& c : cases) {
    // The request is drained first, so that a broken pipe on the input side cannot hide the
    // capture error under test.
    CustomHostInvocation inv = invocation(script("capture.sh", std::string("cat >/dev/null; ") + c.body));
    inv.stdout_limit = c.stdout_limit;
    inv.stderr_limit = c.stderr_limit;
    auto start = steady_clock::now();
    auto r = run_custom_host(inv);
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    if (c.message == nullptr) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().to_string();
      // Holds because the one succeeding case writes exactly its limit. A new succeeding case with
      // less output would need an expected size of its own.
      EXPECT_EQ(r->stdout_bytes.size(), c.stdout_limit) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      const std::string got = r.error().to_string();
      if (c.other_message != nullptr && got == c.other_message) continue;
      EXPECT_EQ(got, c.message) << c.name;
    }
  }
}

TEST_F(HostRunner, HostThatExitsWithoutReadingItsInput) {
  // The request is larger than a pipe holds, so writing it must fail.
  std::string request(1 << 20, 'r');
  // An exit code of 0 does not hide the unread request: the failed write is reported as the error
  // of the run.
  auto ok_exit = run_custom_host(invocation(script("early0.sh", "echo early; exit 0"), request));
  ASSERT_FALSE(ok_exit.ok());
  EXPECT_EQ(ok_exit.error().to_string(), "could not launch custom host: Broken pipe (os error 32)");

  // With a failing exit code the host's own result wins over the broken pipe, so the caller still
  // gets its output and status.
  auto failing = run_custom_host(invocation(script("early1.sh", "echo early; exit 1"), request));
  ASSERT_TRUE(failing.ok()) << failing.error().to_string();
  EXPECT_EQ(failing->stdout_bytes, "early\n");
  EXPECT_EQ(WEXITSTATUS(failing->status), 1);
}

TEST_F(HostRunner, ZeroTimeoutExpiresBeforeTheHostAnswers) {
  CustomHostInvocation inv = invocation(script("slow.sh", "sleep 1; cat"));
  inv.timeout = {0, 0};
  auto r = run_custom_host(inv);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "custom host exceeded its 0ms execution timeout");
}

TEST_F(HostRunner, TimeoutTooLargeForTheClock) {
  CustomHostInvocation inv = invocation("sh");
  // The largest 64-bit count of seconds cannot be added to the current time, so it must give an
  // error and not wrap round to a deadline in the past.
  inv.timeout = {std::numeric_limits<std::uint64_t>::max(), 0};
  auto r = run_custom_host(inv);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "custom host timeout is too large");
}

TEST(HostTimeoutMillis, WholeMillisecondsSaturated) {
  EXPECT_EQ(timeout_millis({2, 500'000'000}), 2500u);
  EXPECT_EQ(timeout_millis({0, 999'999}), 0u);
  EXPECT_EQ(timeout_millis({std::numeric_limits<std::uint64_t>::max() / 1000 + 1, 0}),
            std::numeric_limits<std::uint64_t>::max());
}

TEST(ReadCappedStream, ReadsToTheEndUnderTheLimit) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "abcdef", 6), 6);
  // The reader sees the end of the stream only once the write end is closed. The six bytes wait in
  // the pipe meanwhile, so no second thread is needed.
  close(fds[1]);
  auto r = read_capped_stream(fds[0], CaptureStream::Stdout, 6);
  close(fds[0]);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "abcdef");
}

}  // namespace
}  // namespace vantrel::policy
