"""Daemon threads still inside a call when the interpreter exits.

Python 3.11 ends such a thread inside the call's re-acquisition of the
interpreter lock with pthread_exit, whose unwinding runs through the module's
frames. It used to abort the exiting process ("terminate called without an
active exception", exit status 134): the entries were noexcept, and the module
carried its own copy of the unwinder, which cannot continue an unwind that
glibc's started.

Until it next takes the lock, such a thread keeps running while exit() runs;
the module's static objects are therefore never destroyed."""
import subprocess
import sys
import textwrap

import vantrel._native as native

SCRIPT = textwrap.dedent(
    """
    import json, threading, time
    import vantrel._native as native

    # Long enough that the threads spend nearly all their time inside the
    # call, with the interpreter lock released.
    sql = "SELECT " + " + ".join(f"c{i}" for i in range(3000)) + " FROM t"
    request = json.dumps({"sql": sql, "dialect": "duckdb", "schema": {"tables": []}})
    started = threading.Barrier(5)

    def loop():
        native.validate_sql_with_schema_json(request)
        started.wait()
        while True:
            native.validate_sql_with_schema_json(request)

    for _ in range(4):
        threading.Thread(target=loop, daemon=True).start()
    started.wait()
    time.sleep(0.2)
    print("exiting", flush=True)
    """
)


def test_exit_with_daemon_threads_inside_calls_is_clean():
    for _ in range(3):
        run = subprocess.run([sys.executable, "-c", SCRIPT], capture_output=True, text=True, timeout=120)
        assert run.stdout == "exiting\n"
        assert run.returncode == 0, run.stderr
        assert "terminate" not in run.stderr


def test_module_registers_nothing_for_exit_to_destroy():
    # Threads like those above may still be inside a call while exit() runs
    # the destructors of static objects; the module registers none, so its
    # catalogues and tables stay whole until the process is gone. (The C++
    # test vantrel_static_lifetime_tests calls the services after the exit
    # handlers have run.)
    from needed import EXIT_REGISTRATION, undefined_symbols

    assert undefined_symbols(native.__file__) & EXIT_REGISTRATION == set()
