"""Shows what the native core can do so far on the example project."""
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

import vantrel._native as native  # noqa: E402

PROJECT = ROOT / "examples" / "project"
TOOL = ROOT / "build" / "bin" / "varilex"


def main() -> None:
    print(f"vantrel._native API_VERSION = {native.API_VERSION}")
    print(f"exported: {', '.join(native.__all__)}")
    models = sorted(PROJECT.glob("models/**/*.sql"))
    for model in models:
        print(f"\n== {model.relative_to(PROJECT)}")
        sql = model.read_text()
        print(sql.rstrip())
        if TOOL.exists():
            for dialect in ("postgres", "bigquery"):
                out = subprocess.run([str(TOOL), "tokens", "--dialect", dialect], input=sql,
                                     capture_output=True, text=True)
                if out.returncode != 0:
                    print(f"-- varilex tokens ({dialect}) failed: {out.stderr.strip()}")
                    continue
                lines = out.stdout.splitlines()
                print(f"-- varilex tokens --dialect {dialect}: {len(lines)} tokens; first five:")
                for line in lines[:5]:
                    print(f"   {line}")
            out = subprocess.run([str(TOOL), "parse", "--dialect", "postgres"], input=sql,
                                 capture_output=True, text=True)
            if out.returncode == 0:
                print(f"-- varilex parse --dialect postgres: {out.stdout[:300]}...")
            else:
                print(f"-- varilex parse --dialect postgres: {out.stderr.strip()}")


if __name__ == "__main__":
    main()
