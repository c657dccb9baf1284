#!/usr/bin/env python3
"""releaseleakreport.py SOURCE FOLDER - the release build's zvcombined writes
no leak report: the tree is configured as the release build is (no tests)
into FOLDER, and the process entry is compiled with exactly the command that
build gives it. The object must not call enableLeakReportAtExit; the same
command with the test build's definition added must (so that the check can
see such a call at all)."""
import json
import shlex
import shutil
import subprocess
import sys

REPORT_SWITCH = "_Z22enableLeakReportAtExitv"


def entry_command(folder):
    with open(folder + "/compile_commands.json") as f:
        for entry in json.load(f):
            if entry["file"].endswith("app/main/zvcombined.cpp"):
                return shlex.split(entry["command"]), entry["directory"]
    sys.exit("no compile command for app/main/zvcombined.cpp")


def calls_report_switch(words, directory, obj, extra):
    words = list(words)
    words[words.index("-o") + 1] = obj
    # The launcher, when one is configured, is left out: the compiler alone.
    if "ccache" in words[0]:
        words = words[1:]
    subprocess.run(words[:1] + extra + words[1:], cwd=directory, check=True)
    undefined = subprocess.run(["nm", "-u", obj], check=True, capture_output=True, text=True).stdout
    return REPORT_SWITCH in undefined


def main():
    source, folder = sys.argv[1], sys.argv[2]
    shutil.rmtree(folder, ignore_errors=True)
    configure = subprocess.run(["cmake", "-S", source, "-B", folder, "-G", "Ninja",
                                "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DZV_TESTS=OFF"],
                               capture_output=True, text=True)
    if configure.returncode != 0:
        sys.exit("the release configuration failed:\n" + configure.stdout + configure.stderr)
    words, directory = entry_command(folder)
    if any(w.endswith("ZV_LEAK_REPORT") for w in words):
        sys.exit("the release build's command defines ZV_LEAK_REPORT: " + " ".join(words))
    if calls_report_switch(words, directory, folder + "/release.o", []):
        sys.exit("the release build's zvcombined turns the leak report on")
    if not calls_report_switch(words, directory, folder + "/test.o", ["-DZV_LEAK_REPORT"]):
        sys.exit("with ZV_LEAK_REPORT the entry shows no call of enableLeakReportAtExit: the check sees nothing")
    print("the release build's zvcombined writes no leak report")


main()
