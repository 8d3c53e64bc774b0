"""A program cannot include the toolkit's internal/ or testing/ headers.

Compiles, with the very command the build uses for a program's testApp.cpp
(from compile_commands.json), a file that includes one such header, for
every header and both ways a program's include path reaches it
("<module>/internal/x.h" through the toolkit's folder, "internal/x.h"
through the module's): each must stop on the header's own error. The same
command on a file that includes ofMain.h must compile.
Usage: program_includes.py BUILD_DIR SOURCE_DIR
"""
import glob
import json
import os
import shlex
import subprocess
import sys
import tempfile

build, source = sys.argv[1], sys.argv[2]
with open(os.path.join(build, "compile_commands.json")) as f:
    entries = json.load(f)
program = next((e for e in entries if e["file"].endswith("/src/testApp.cpp")
                and "/apps/" in e["file"]), None)
if program is None:
    sys.exit("no program's testApp.cpp in compile_commands.json")
args = program.get("arguments") or shlex.split(program["command"])
# Without the output and the source: both are given below.
command, skip = [], False
for arg in args:
    if skip:
        skip = False
    elif arg in ("-o", "-c"):
        skip = True
    elif arg != program["file"]:
        command.append(arg)


def compile_one(text, folder):
    path = os.path.join(folder, "probe.cpp")
    with open(path, "w") as f:
        f.write(text)
    return subprocess.run(command + ["-fsyntax-only", path], cwd=program["directory"],
                          capture_output=True, text=True)


failures = []
with tempfile.TemporaryDirectory() as folder:
    control = compile_one('#include "ofMain.h"\nint main() { return 0; }\n', folder)
    if control.returncode != 0:
        sys.exit("a program including ofMain.h does not compile:\n" + control.stderr)
    headers = sorted(glob.glob(os.path.join(source, "toolkit/*/internal/*.h")) +
                     glob.glob(os.path.join(source, "toolkit/*/testing/*.h")))
    if not headers:
        sys.exit("no internal/ or testing/ headers found")
    for header in headers:
        module, part, name = header.split(os.sep)[-3:]
        for spelling in (f"{module}/{part}/{name}", f"{part}/{name}"):
            result = compile_one(f'#include "{spelling}"\n', folder)
            refused = result.returncode != 0 and f"#error \"{name} is " in result.stderr
            print(f"{spelling}: {'refused' if refused else 'NOT REFUSED'}")
            if not refused:
                failures.append(f"{spelling}:\n{result.stderr[-2000:]}")
print(f"{program['file']}: {len(headers)} headers checked")
if failures:
    sys.exit("a program can include:\n" + "\n".join(failures))
