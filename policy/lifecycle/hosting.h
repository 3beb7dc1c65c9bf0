// The custom host runner: starts the program that evaluates custom rules,
// hands it one request on standard input, captures standard output and
// standard error under byte limits, and returns only once the host and
// every process it started have been killed or have ended, and been reaped.
//
// The host is started by a supervisor process of its own (host_supervisor.h)
// that adopts whatever the host leaves behind, so that a process that left
// the host's group or was double-forked is ended as well. The calling thread
// moves the pipes itself with poll: no thread and no descriptor outlives a
// run, and a run ends early when the call is interrupted (Ctrl-C).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "policy/policy_error.h"
#include "sql/support/result.h"

namespace vantrel::policy {

struct HostDuration {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

struct CustomHostInvocation {
  // A name without "/" is looked up on PATH; one with "/" is a path.
  std::string_view program;
  std::span<const std::string> arguments;
  // Written to the host's standard input, followed by one line feed.
  std::string_view request;
  std::uint64_t stdout_limit = 0;
  std::uint64_t stderr_limit = 0;
  HostDuration timeout;
};

struct CustomHostOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  // The raw wait status; 0 is exit code 0. A failing exit is no error here.
  int status = 0;
};

// Runs the host once. Blocks until the outcome is known and every process of
// the run is gone; an interrupted call ends it with HostFailed
// kInterruptedMessage.
Result<CustomHostOutput, PolicyError> run_custom_host(const CustomHostInvocation& invocation);

// Reads a pipe to its end, refusing more than `limit` bytes in total.
Result<std::string, PolicyError> read_capped_stream(int fd, CaptureStream stream, std::uint64_t limit);

// HostLaunch with the operating system's text of `err`.
PolicyError host_io_error(int err);

// The time-out in whole milliseconds, saturated.
std::uint64_t timeout_millis(HostDuration timeout);

}  // namespace vantrel::policy
