#!/usr/bin/env python3
"""The layer check on planted trees: a clean one that must pass, and one walk-around of the
layers table per case, each to be named at its FILE:LINE and nothing else.

  check_layers_test.py tools/check-layers.sh
"""

import os
import re
import subprocess
import sys
import tempfile

TABLE = """# Map

```layers
result: (nothing)
posix: result
device: result
widgets: device(LineList.h) result
session: device result
window: device result session widgets
tools: device(Capture.h) posix result
tests/device: device result
tests/widgets: widgets result
tests/windows: result
bench: widgets
```
"""

# The clean tree: each thing here looks like a walk-around and is none.
CLEAN = {
    "ARCHITECTURE.md": TABLE,
    "CMakeLists.txt": """set(TAMRIN_SYSTEM_FOLDER posix)
add_subdirectory(src)
add_library(tamrin_chip_core STATIC tools/chip/Chip.cpp tools/chip/Chip.h)
target_include_directories(tamrin_chip_core PUBLIC tools/chip)
target_link_libraries(tamrin_chip_core PUBLIC tamrin_device tamrin_posix)
add_subdirectory(tests)
add_subdirectory(bench)
""",
    "src/CMakeLists.txt": """add_subdirectory(result)
add_library(tamrin_window STATIC Tamrin_control.cpp Tamrin_control.h)
target_link_libraries(tamrin_window PUBLIC tamrin_device tamrin_widgets)
""",
    "src/Tamrin_control.h": '#pragma once\n#include "device/Protocol.h"\n'
                            '#include "widgets/Pane.h"\n',
    "src/Tamrin_control.cpp": '#include "Tamrin_control.h"\n',
    "src/result/CMakeLists.txt": "add_library(tamrin_result INTERFACE Result.h)\n",
    "src/result/Result.h": "#pragma once\n",
    "src/posix/CMakeLists.txt": "add_library(tamrin_posix STATIC Error.cpp Error.h)\n",
    "src/posix/Error.h": "#pragma once\n#ifdef __linux__\n#endif\n",
    "src/posix/Error.cpp": '#include "posix/Error.h"\n',
    "src/device/CMakeLists.txt": """add_library(tamrin_device STATIC Capture.h LineList.h Protocol.h
  Decoder.cpp Decoder.h Port.h Port_${TAMRIN_SYSTEM}.cpp)
target_include_directories(tamrin_device PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(tamrin_device PUBLIC tamrin_result)
add_library(tamrin_device_protocol INTERFACE Protocol.h)
""",
    "src/device/Capture.h": "#pragma once\n",
    "src/device/LineList.h": "#pragma once\n#include <vector>\n",
    "src/device/Protocol.h": "#pragma once\n",
    "src/device/Decoder.h": '#pragma once\n#include "Protocol.h"\n#include "result/Result.h"\n',
    "src/device/Decoder.cpp": '#include "device/Decoder.h"\n#include "./Decoder.h"\n',
    "src/device/Port.h": "#pragma once\n",
    "src/device/Port_posix.cpp": '#include "device/Port.h"\n#ifdef __linux__\n#endif\n',
    "src/widgets/CMakeLists.txt": """add_library(tamrin_widgets STATIC Pane.cpp Pane.h)
target_link_libraries(tamrin_widgets PUBLIC tamrin_device  # holds LineList.h
                      tamrin_result Qt6::Widgets)
""",
    "src/widgets/Pane.h": '#pragma once\n#include <QString>\n#include <sys/types.h>\n'
                          '#include "device/LineList.h"\n',
    # A bare name that no folder on the include path holds is the system's, not a layer's.
    "src/widgets/Pane.cpp": '#include "Pane.h"\n#include "Protocol.h"\n'
                            '// #include "device/Protocol.h"\n',
    "tools/chip/Chip.h": '#pragma once\n#include "device/Capture.h"\n#include "posix/Error.h"\n',
    "tools/chip/Chip.cpp": '#include "Chip.h"\n',
    "tests/CMakeLists.txt": """set(DEVICE_TESTS device/DecoderTest.cpp)
add_executable(device_tests ${DEVICE_TESTS})
target_link_libraries(device_tests PRIVATE tamrin_device GTest::gtest_main)
include(windows/Windows.cmake)
""",
    # An included file's paths start from its includer's folder: these are the device tests'.
    "tests/windows/Windows.cmake": """add_executable(device_tests_win device/DecoderTest.cpp)
target_link_libraries(device_tests_win PRIVATE tamrin_device)
""",
    "tests/windows/Names.cpp": "#ifdef _WIN32\n#endif\n",
    "tests/device/DecoderTest.cpp": '#include <gtest/gtest.h>\n#include "device/Protocol.h"\n',
    "bench/CMakeLists.txt": """add_executable(pane_bench PaneBench.cpp)
target_link_libraries(pane_bench PRIVATE tamrin_widgets benchmark::benchmark)  # tamrin_window
""",
    "bench/PaneBench.cpp": '#include <benchmark/benchmark.h>\n#include "widgets/Pane.h"\n',
}

# name, the files changed (None: removed; ("link", target): a symbolic link), the findings
# expected as FILE:LINE.
CASES = [
    ("a path from src/ to a file the row leaves out",
     {"src/widgets/Walk.cpp": '#include <vector>\n#include "device/Protocol.h"\n'},
     ["src/widgets/Walk.cpp:2"]),
    ("a path up from the own folder",
     {"src/widgets/Walk.h": '#pragma once\n#include "../device/Protocol.h"\n'},
     ["src/widgets/Walk.h:2"]),
    ("a path through ./ and ..",
     {"src/widgets/Walk.cpp": '#include "./../widgets/../device/Decoder.h"\n'},
     ["src/widgets/Walk.cpp:1"]),
    ("an angled include",
     {"src/widgets/Walk.cpp": '\n\n#include <device/Decoder.h>\n'},
     ["src/widgets/Walk.cpp:3"]),
    ("an include written loosely",
     {"src/widgets/Walk.cpp": '  #  include   "device/Protocol.h"  // why not\n'},
     ["src/widgets/Walk.cpp:1"]),
    ("a bare name that src/ on the include path reaches",
     {"src/widgets/Walk.cpp": '#include "Tamrin_control.h"\n'},
     ["src/widgets/Walk.cpp:1"]),
    ("a bare name that a target's include folder reaches",
     {"tests/device/WalkTest.cpp": '#include "Chip.h"\n'},
     ["tests/device/WalkTest.cpp:1"]),
    ("a symbolic link in the own folder",
     {"src/widgets/Shown.h": ("link", "../device/Protocol.h"),
      "src/widgets/Walk.cpp": '#include "Shown.h"\n'},
     ["src/widgets/Walk.cpp:1"]),
    ("a layer the row does not name",
     {"src/device/Up.cpp": '#include "widgets/Pane.h"\n'},
     ["src/device/Up.cpp:1"]),
    ("another kind of source file",
     {"src/widgets/Walk.inl": '#include "device/Protocol.h"\n'},
     ["src/widgets/Walk.inl:1"]),
    ("a path from the root",
     {"src/widgets/Walk.cpp": '#include "{root}/src/device/Protocol.h"\n'},
     ["src/widgets/Walk.cpp:1"]),
    ("a test",
     {"tests/device/WalkTest.cpp": '#include <gtest/gtest.h>\n#include "widgets/Pane.h"\n'},
     ["tests/device/WalkTest.cpp:2"]),
    ("a benchmark",
     {"bench/Walk.cpp": '#include "Tamrin_control.h"\n'},
     ["bench/Walk.cpp:1"]),
    ("a tool's library linking a layer it may not use",
     {"CMakeLists.txt": CLEAN["CMakeLists.txt"]
      + "add_library(tamrin_chip_process STATIC tools/chip/Process.cpp)\n"
        "target_link_libraries(tamrin_chip_process PUBLIC tamrin_posix tamrin_widgets)\n"},
     ["CMakeLists.txt:9"]),
    ("a link to a library holding none of the files the row allows",
     {"src/widgets/CMakeLists.txt": CLEAN["src/widgets/CMakeLists.txt"].replace(
         "tamrin_device ", "tamrin_device_protocol ")},
     ["src/widgets/CMakeLists.txt:2"]),
    ("a link named by the system's variable",
     {"src/device/CMakeLists.txt": CLEAN["src/device/CMakeLists.txt"]
      + "target_link_libraries(tamrin_device PRIVATE tamrin_${TAMRIN_SYSTEM_FOLDER})\n"},
     ["src/device/CMakeLists.txt:6"]),
    ("a test's link on the second line, its sources in a variable",
     {"tests/CMakeLists.txt": CLEAN["tests/CMakeLists.txt"]
      + "set(WIDGET_TESTS widgets/PaneTest.cpp)\nadd_executable(widget_tests ${WIDGET_TESTS})\n"
        "target_link_libraries(widget_tests PRIVATE tamrin_widgets\n  tamrin_window)\n",
      "tests/widgets/PaneTest.cpp": '#include "widgets/Pane.h"\n'},
     ["tests/CMakeLists.txt:8"]),
    ("a link in an included CMake file",
     {"tests/windows/Windows.cmake": CLEAN["tests/windows/Windows.cmake"].replace(
         "tamrin_device", "tamrin_widgets")},
     ["tests/windows/Windows.cmake:2"]),
    ("a system test in a layer, a test and a benchmark",
     {"src/widgets/Walk.cpp": "#ifdef _WIN32\n#endif\n",
      "tests/device/WalkTest.cpp": "\n#if defined(Q_OS_WIN)\n#endif\n",
      "bench/Walk.cpp": "#if 1\n#  elif __linux__\n#endif\n"},
     ["src/widgets/Walk.cpp:1", "tests/device/WalkTest.cpp:2", "bench/Walk.cpp:2"]),
    ("an include through a macro",
     {"src/widgets/Walk.cpp": '#define WALK "device/Protocol.h"\n#include WALK\n'},
     ["src/widgets/Walk.cpp:2"]),
    ("a folder the table has no row for, and a file beside the window",
     {"src/extra/Thing.h": "#pragma once\n", "src/Beside.cpp": '#include "device/Protocol.h"\n'},
     ["src/extra/Thing.h", "src/Beside.cpp"]),
    ("a row naming a layer that has none",
     {"ARCHITECTURE.md": TABLE.replace("widgets: device(LineList.h) result",
                                       "widgets: device(LineList.h) result sesion")},
     ["ARCHITECTURE.md:7"]),
]


def plant(root, files):
    for path, content in files.items():
        if content is None:
            continue
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if isinstance(content, tuple):
            os.symlink(content[1], full)
        else:
            with open(full, "w", encoding="utf-8") as out:
                out.write(content.replace("{root}", root))


def findings(check, files):
    """The check's exit status, the FILE:LINE of each finding, and all it printed."""
    with tempfile.TemporaryDirectory() as root:
        root = os.path.realpath(root)
        plant(root, files)
        run = subprocess.run(["bash", check, root], capture_output=True, text=True, timeout=30)
    output = run.stdout + run.stderr
    places = [m.group(1) for m in re.finditer(r"^([^\s:]+(?::\d+)?): ", run.stdout, re.M)
              if m.group(1) != "check-layers"]
    return run.returncode, sorted(places), output


def main():
    check = os.path.abspath(sys.argv[1])
    failed = []
    status, places, output = findings(check, CLEAN)
    if status != 0 or places:
        failed.append(f"the clean tree: exit {status}, findings {places}\n{output}")
    for name, changes, expected in CASES:
        status, places, output = findings(check, {**CLEAN, **changes})
        if status != 1 or places != sorted(expected):
            failed.append(f"{name}: exit {status}, expected {sorted(expected)}, found {places}"
                          f"\n{output}")
    for failure in failed:
        print("FAILED:", failure)
    print(f"{len(CASES) + 1 - len(failed)} of {len(CASES) + 1} planted trees as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
