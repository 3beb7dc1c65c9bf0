"""A custom host for the tests: reads one request line, records it, and
answers as the payload's `mode` says. In the normal mode it reports one
finding per selected model path for each model-subject rule and one finding
at vantrel_project.toml for each rule listed in `project_codes`."""
import json
import sys
import time


def main():
    request = json.loads(sys.stdin.readline())
    payload = request["payload"]
    if payload.get("log"):
        with open(payload["log"], "a", encoding="utf-8") as log:
            log.write(json.dumps(request) + "\n")
    mode = payload.get("mode", "ok")
    version = request["runtime_version"]
    findings = []
    for code in payload["selected_codes"]:
        if code in payload.get("project_codes", []):
            findings.append(finding(code, "vantrel_project.toml"))
        else:
            findings.extend(finding(code, path) for path in payload["selected_model_paths"] or [])
    reply = {"protocol": 1, "runtime_version": version, "messages": ["checked"], "payload": findings}
    if mode == "hang":
        time.sleep(600)
    elif mode == "crash":
        sys.stdout.write(json.dumps(reply))
        sys.exit(3)
    elif mode == "stderr-fail":
        sys.stderr.write("  rule module failed to import  \n")
        sys.exit(1)
    elif mode == "garbage":
        sys.stdout.write("this is not a reply")
        return
    elif mode == "flood":
        chunk = "x" * (1 << 20)
        for _ in range(17):
            sys.stdout.write(chunk)
        return
    elif mode == "error":
        reply = {"protocol": 1, "runtime_version": version, "messages": [], "error": "rules crashed"}
    elif mode == "both":
        reply["error"] = "and a payload"
    elif mode == "blank-error":
        reply = {"protocol": 1, "runtime_version": version, "messages": [], "error": " "}
    elif mode == "version":
        reply["runtime_version"] = version + " "
    elif mode == "protocol":
        reply["protocol"] = 2
    elif mode == "foreign":
        reply["payload"] = [finding("VNTRSQL001", "models/a.sql")]
    elif mode == "unrelated":
        reply["payload"] = findings + [finding(payload["selected_codes"][0], "models/elsewhere.sql")]
    elif mode == "not-findings":
        reply["payload"] = {"findings": []}
    sys.stdout.write(json.dumps(reply))


def finding(code, path):
    return {"code": code, "path": path, "line": 1, "column": 1, "message": f"{code} found", "remediation": "fix"}


if __name__ == "__main__":
    main()
