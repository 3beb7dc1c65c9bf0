"""The call overhead of the header functions from Python: `make bench` runs it.

tokenize_model_header on a short header against a plain builtin call of one
argument (the interpreter's own cost of a call), and parse_model_headers on a
batch of 10,000 headers (headers per second through the whole call road).
"""
import pathlib
import sys
import timeit

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

SHORT = "materialized table"


def per_call(stmt, number, repeat=7):
    return min(timeit.repeat(stmt, number=number, repeat=repeat)) / number


def header_for(i):
    return (f"materialized table, owner 'data team {i}', tags [finance, daily, t{i}],\n"
            f"columns (id (type INT), amount (type DECIMAL(10, 2)), name_{i} (type VARCHAR(100))),\n"
            f"thresholds (warn (outside 1 {i}), error (outside 0 1000)),\n"
            f"pre_hooks [sql('grant', role: 'reader'), inline_sql('analyze t{i}')], ref __ref('orders_{i}')\n")


def main():
    if not hasattr(native, "tokenize_model_header"):
        print("headers_bench: the module has no header functions")
        return
    tokenize = per_call(lambda: native.tokenize_model_header(SHORT), 200_000)
    baseline = per_call(lambda: len(SHORT), 200_000)
    print(f"{'tokenize_model_header (short header)':40s} {tokenize * 1e9:10.0f} ns/call")
    print(f"{'plain builtin call (len)':40s} {baseline * 1e9:10.0f} ns/call")
    print(f"{'overhead over a plain call':40s} {(tokenize - baseline) * 1e9:10.0f} ns")
    batch = [header_for(i) for i in range(10_000)]
    seconds = per_call(lambda: native.parse_model_headers(batch), 3, repeat=5)
    print(f"{'parse_model_headers (10,000 headers)':40s} {len(batch) / seconds:10.0f} headers/s")


if __name__ == "__main__":
    main()
