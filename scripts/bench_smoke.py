#!/usr/bin/env python3
"""Runs one benchmark program once, at its smallest size, as a test.

    bench_smoke.py <program> [arguments...]

The program runs with --benchmark_min_time=0 (one iteration where a benchmark fixes no count),
the given arguments (a filter for the smallest sizes) and PELLWICK_BENCH_SMOKE=1 (programs whose
inputs take long to make shrink them, bench/BenchSupport.h), with HOME and the XDG folders in a
temporary folder. The test fails when the
program fails or crashes, when a benchmark reports an error, or when no benchmark ran.

In the sanitizer build the program keeps 16 MiB of freed memory in AddressSanitizer's quarantine
instead of 256 MiB: the store's schema, built through every upgrade step when a program opens its
first store, frees well over 100 MiB, and with the large quarantine every later allocation took
fresh pages (3.5 s of CPU per program instead of 0.8 s). A use of memory freed within the last
16 MiB of frees is still caught.
"""

import json
import os
import subprocess
import sys
import tempfile


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program, arguments = os.path.abspath(argv[1]), argv[2:]
    with tempfile.TemporaryDirectory(prefix="pellwick-bench-") as home:
        env = dict(os.environ)
        env["HOME"] = home
        env["PELLWICK_BENCH_SMOKE"] = "1"
        # The last setting of a name wins; harmless where the program is not sanitized.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "quarantine_size_mb=16"]))
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            env[name] = os.path.join(home, name.lower())
            os.makedirs(env[name], mode=0o700, exist_ok=True)
        env["TMPDIR"] = os.path.join(home, "tmp")
        os.makedirs(env["TMPDIR"], exist_ok=True)
        report = os.path.join(home, "report.json")
        command = [program, "--benchmark_min_time=0", "--benchmark_out=" + report,
                   "--benchmark_out_format=json"] + arguments
        result = subprocess.run(command, env=env, cwd=home, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, universal_newlines=True)
        sys.stdout.write(result.stdout)
        if result.returncode != 0:
            print("bench_smoke: %s ended with %d" % (os.path.basename(program), result.returncode))
            return 1
        try:
            with open(report) as stream:
                benchmarks = json.load(stream).get("benchmarks", [])
        except (OSError, ValueError) as error:
            print("bench_smoke: no report: %s" % error)
            return 1
    if not benchmarks:
        print("bench_smoke: no benchmark ran")
        return 1
    failed = [b.get("name", "?") for b in benchmarks if b.get("error_occurred")]
    if failed:
        print("bench_smoke: errors in " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
