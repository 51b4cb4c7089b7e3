"""The floors check (tools/floors/check) on small trees of its own.

usage: python3 -B tst_floors_check.py <check script>

Each case writes a floors table and a few sources into a throw-away folder and
runs the check there the way the test command does, with and without a CMake
graph. The real tree passing is the test command's own floors phase.
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = None

TABLE = """\
low/            1  the bottom
low/inner/      3  deeper folder, higher floor
mid/            2  the middle
top/            3  the top
"""

# A CMake graph as `cmake --graphviz` writes it: three libraries of the
# project and one imported one.
GRAPH_HEAD = """digraph "Zelvaro" {
"node0" [ label = "lib_low", shape = octagon ];
"node1" [ label = "lib_mid", shape = octagon ];
"node2" [ label = "lib_top", shape = octagon ];
"node3" [ label = "Qt6::Core", shape = octagon ];
"node1" -> "node0"
"node2" -> "node1"
"node0" -> "node3"
"node3" -> "node0"
"""


class FloorsCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.write('floors.txt', TABLE)
        self.write('low/base.h', '#pragma once\n')
        self.write('low/inner/deep.h', '#pragma once\n')
        self.write('mid/service.h', '#pragma once\n#include "low/base.h"\n')
        self.write('top/screen.cpp', '#include "mid/service.h"\n#include "base.h"\n')

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)

    def run_check(self, *extra):
        return subprocess.run(
            [sys.executable, '-B', SCRIPT, '--root', self.root,
             '--table', os.path.join(self.root, 'floors.txt'), *extra],
            capture_output=True, text=True, check=False)

    def test_includes_that_point_down_pass(self):
        done = self.run_check()
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout, '')

    def test_an_include_of_a_higher_floor_fails_naming_file_and_include(self):
        cases = [
            # (file, its text, the line the check prints)
            ('low/base.cpp', '#include "mid/service.h"\n',
             'low/base.cpp: mid/service.h (floor 1 includes mid/, floor 2)'),
            # Found the way the compiler finds it, by the end of its path.
            ('mid/service.cpp', '#include "screen.cpp"\n',
             'mid/service.cpp: screen.cpp (floor 2 includes top/, floor 3)'),
            # The deepest folder of the table decides a file's floor.
            ('low/other.cpp', '  #  include "inner/deep.h"\n',
             'low/other.cpp: inner/deep.h (floor 1 includes low/inner/, floor 3)'),
        ]
        for rel, text, line in cases:
            with self.subTest(rel=rel):
                self.write(rel, text)
                done = self.run_check()
                os.remove(os.path.join(self.root, rel))
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stdout.splitlines(), [line])

    def test_system_and_unknown_includes_are_not_checked(self):
        self.write('low/sys.cpp', '#include <QString>\n#include "nowhere/else.h"\n')
        self.assertEqual(self.run_check().returncode, 0)

    def test_a_cycle_in_the_cmake_graph_fails_naming_its_libraries(self):
        self.write('graph.dot', GRAPH_HEAD + '}\n')
        graph = ['--cmake-graph', os.path.join(self.root, 'graph.dot')]
        done = self.run_check(*graph)
        # A cycle through an imported library is not the project's.
        self.assertEqual(done.returncode, 0, done.stdout)
        self.write('graph.dot', GRAPH_HEAD + '"node0" -> "node2"\n}\n')
        done = self.run_check(*graph)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout.splitlines(),
                         ['CMake cycle: lib_low <-> lib_mid <-> lib_top '
                          '(libraries that link each other)'])

    def test_a_malformed_table_is_refused(self):
        self.write('floors.txt', 'low/ first the bottom\n')
        done = self.run_check()
        self.assertNotEqual(done.returncode, 0)
        self.assertIn('floors.txt:1: expected', done.stderr)


if __name__ == '__main__':
    SCRIPT = sys.argv.pop(1)
    unittest.main()
