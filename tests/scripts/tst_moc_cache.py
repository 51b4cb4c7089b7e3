"""The moc result cache (tools/moc_cache/moc_cache.py) against moc itself.

usage: python3 -B tst_moc_cache.py <moc> <cache script>

Each case builds a small source tree with a header moc reads (and one it
includes) and a build tree inside it, runs the cache the way the build's
automatic moc step does and compares every file it writes with what moc itself
writes for the same call. moc is reached through a stand-in that counts its
runs, so a hit is a run that never started moc.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

MOC = None
SCRIPT = None

HEADER = """#pragma once
#include <QObject>
#include "shared/detail.h"

class Sample : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int level READ level NOTIFY levelChanged)
public:
    int level() const { return DETAIL_LEVEL; }
signals:
    void levelChanged();
};
"""

DETAIL = "#pragma once\n#define DETAIL_LEVEL 3\n"
PREDEFS = "#define __GNUC__ 12\n#define __cplusplus 202002L\n"


class Tree:
    """A source tree with its build tree inside, as a clone has them."""

    def __init__(self, root):
        self.root = root
        self.build = os.path.join(root, "build", "test")
        self.autogen = os.path.join(self.build, "lib", "sample_autogen")
        self.output = os.path.join(self.autogen, "ABCDEF", "moc_sample.cpp")
        self.predefs = os.path.join(self.autogen, "moc_predefs.h")
        self.header = os.path.join(root, "lib", "sample.h")
        self.extra = []
        os.makedirs(os.path.join(root, "lib", "shared"))
        os.makedirs(os.path.dirname(self.output))
        self.write("lib/sample.h", HEADER)
        self.write("lib/shared/detail.h", DETAIL)
        with open(self.predefs, "w") as f:
            f.write(PREDEFS)

    def write(self, rel, text):
        with open(os.path.join(self.root, rel), "w") as f:
            f.write(text)

    def args(self):
        return self.extra + ["-DQT_CORE_LIB", "-I" + os.path.join(self.root, "lib"),
                "-I" + qt_include(), "-I" + os.path.join(qt_include(), "QtCore"),
                "--include", self.predefs, "--output-dep-file",
                "-o", self.output, self.header]


def qt_include():
    for path in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6",
                 "/usr/include/qt6"):
        if os.path.isdir(os.path.join(path, "QtCore")):
            return path
    raise unittest.SkipTest("no Qt headers")


class MocCacheTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="moc-cache-")
        self.addCleanup(shutil.rmtree, self.work)
        self.cache = os.path.join(self.work, "cache")
        self.runs = os.path.join(self.work, "moc-runs")
        self.log = os.path.join(self.work, "cache.log")
        # The moc the cache runs: moc itself, counting its runs.
        self.moc = os.path.join(self.work, "counting-moc")
        with open(self.moc, "w") as f:
            f.write('#!/bin/sh\necho run >>"%s"\nexec "%s" "$@"\n' % (self.runs, MOC))
        os.chmod(self.moc, 0o755)
        self.env = dict(os.environ, ZEL_MOC_CACHE_DIR=self.cache, ZEL_MOC_CACHE_LOG=self.log)
        self.env.pop("ZEL_MOC_CACHE", None)
        self.env.pop("CCACHE_DISABLE", None)

    def tree(self, name):
        return Tree(os.path.join(self.work, name))

    def moc_runs(self):
        if not os.path.exists(self.runs):
            return 0
        with open(self.runs) as f:
            return len(f.readlines())

    def last_log(self):
        with open(self.log) as f:
            return f.read().splitlines()[-1].split(" ")[0]

    def cached(self, tree, env=None):
        """Runs the cache as the build does; returns its outputs and exit code."""
        for path in (tree.output, tree.output + ".d"):
            if os.path.exists(path):
                os.unlink(path)
        cmd = [sys.executable, "-B", "-I", "-S", SCRIPT, "--moc", self.moc, "--source-root", tree.root,
               "--build-root", tree.build, "--"] + tree.args()
        result = subprocess.run(cmd, capture_output=True, env=env or self.env)
        return result, self.outputs(tree)

    def plain(self, tree):
        """What moc itself writes for the same call."""
        for path in (tree.output, tree.output + ".d"):
            if os.path.exists(path):
                os.unlink(path)
        result = subprocess.run([MOC] + tree.args(), capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result, self.outputs(tree)

    @staticmethod
    def outputs(tree):
        files = []
        for path in (tree.output, tree.output + ".d"):
            if os.path.exists(path):
                with open(path, "rb") as f:
                    files.append(f.read())
            else:
                files.append(None)
        return files

    def assertSameAsMoc(self, tree, cached):
        result, files = cached
        self.assertEqual(result.returncode, 0, result.stderr)
        plain_result, plain_files = self.plain(tree)
        self.assertEqual(files, plain_files)
        self.assertEqual(result.stdout, plain_result.stdout)
        self.assertEqual(result.stderr, plain_result.stderr)

    def test_a_second_run_is_served_without_moc(self):
        tree = self.tree("one")
        first = self.cached(tree)
        self.assertEqual((self.moc_runs(), self.last_log()), (1, "stored"))
        self.assertSameAsMoc(tree, first)
        second = self.cached(tree)
        self.assertEqual((self.moc_runs(), self.last_log()), (1, "hit"))
        self.assertSameAsMoc(tree, second)
        self.assertIn(b"Sample", second[1][0])

    def test_another_clone_in_another_folder_shares_the_entry(self):
        self.cached(self.tree("first"))
        other = self.tree("elsewhere/second")
        result = self.cached(other)
        self.assertEqual((self.moc_runs(), self.last_log()), (1, "hit"))
        self.assertSameAsMoc(other, result)
        # Its dependency file names the second clone's files, none of the first's.
        self.assertIn(other.root.encode(), result[1][1])
        self.assertNotIn((os.path.join(self.work, "first") + "/").encode(), result[1][1])

    def test_a_changed_included_header_misses(self):
        tree = self.tree("one")
        self.cached(tree)
        tree.write("lib/shared/detail.h", DETAIL + "#define DETAIL_EXTRA 1\n")
        result = self.cached(tree)
        self.assertEqual((self.moc_runs(), self.last_log()), (2, "stored"))
        self.assertSameAsMoc(tree, result)
        # Both forms of the included header are kept: going back hits.
        tree.write("lib/shared/detail.h", DETAIL)
        self.cached(tree)
        self.assertEqual((self.moc_runs(), self.last_log()), (2, "hit"))

    def test_a_changed_input_or_predefs_or_argument_misses(self):
        tree = self.tree("one")
        self.cached(tree)
        changes = [
            lambda: tree.write("lib/sample.h", HEADER.replace("level", "depth")),
            lambda: tree.write(os.path.relpath(tree.predefs, tree.root), PREDEFS + "#define X 1\n"),
            lambda: tree.extra.append("-DEXTRA_DEFINE"),
        ]
        for n, change in enumerate(changes, start=2):
            change()
            result = self.cached(tree)
            self.assertEqual((self.moc_runs(), self.last_log()), (n, "stored"))
            self.assertSameAsMoc(tree, result)

    def test_a_header_gone_from_the_include_path_misses(self):
        tree = self.tree("one")
        self.cached(tree)
        os.unlink(os.path.join(tree.root, "lib", "shared", "detail.h"))
        result = self.cached(tree)
        self.assertEqual(self.moc_runs(), 2)
        # moc goes on without the header it cannot find.
        self.assertNotIn(b"detail.h", result[1][1])
        self.assertSameAsMoc(tree, result)

    def test_off_or_unwritable_runs_plain_moc(self):
        tree = self.tree("one")
        blocker = os.path.join(self.work, "a-file")
        open(blocker, "w").close()
        for env in (dict(self.env, ZEL_MOC_CACHE="0"), dict(self.env, CCACHE_DISABLE="1"),
                    dict(self.env, ZEL_MOC_CACHE_DIR=os.path.join(blocker, "cache"))):
            runs = self.moc_runs()
            result = self.cached(tree, env)
            self.assertEqual(self.moc_runs(), runs + 1)
            self.assertSameAsMoc(tree, result)
        self.assertFalse(os.path.exists(self.cache))
        self.assertFalse(os.path.exists(self.log))

    def test_a_damaged_entry_is_a_miss(self):
        tree = self.tree("one")
        self.cached(tree)
        entries = [os.path.join(d, f) for d, _, fs in os.walk(self.cache) for f in fs]
        self.assertEqual(len(entries), 1)
        with open(entries[0], "wb") as f:
            f.write(b"not an entry")
        result = self.cached(tree)
        self.assertEqual((self.moc_runs(), self.last_log()), (2, "stored"))
        self.assertSameAsMoc(tree, result)

    def test_version_and_help_are_moc_s_own(self):
        tree = self.tree("one")
        for args in (["-v"], ["--help"]):
            cmd = [sys.executable, "-B", "-I", "-S", SCRIPT, "--moc", MOC, "--source-root", tree.root,
                   "--build-root", tree.build, "--"] + args
            mine = subprocess.run(cmd, capture_output=True, env=self.env)
            theirs = subprocess.run([MOC] + args, capture_output=True)
            self.assertEqual((mine.returncode, mine.stdout, mine.stderr),
                             (theirs.returncode, theirs.stdout, theirs.stderr))

    def test_the_cache_stays_under_its_size(self):
        tree = self.tree("one")
        self.cached(tree)
        entry = [os.path.join(d, f) for d, _, fs in os.walk(self.cache) for f in fs][0]
        size = os.path.getsize(entry)
        # Room for one and a half entries in each of the sixteen sub-folders:
        # of 24 entries some sub-folder gets two, and keeps only the newer.
        limit = 16 * size * 3 // 2
        env = dict(self.env, ZEL_MOC_CACHE_MAX_SIZE=str(limit))
        for n in range(24):
            tree.write("lib/sample.h", HEADER.replace("Sample", "Sample%d" % n))
            self.cached(tree, env)
        sizes = {}
        for d, _, fs in os.walk(self.cache):
            for f in fs:
                sizes.setdefault(d, 0)
                sizes[d] += os.path.getsize(os.path.join(d, f))
        self.assertLessEqual(max(sizes.values()), limit // 16)
        self.assertLess(sum(len(fs) for _, _, fs in os.walk(self.cache)), 24)
        # The newest entry is still there.
        runs = self.moc_runs()
        self.cached(tree, env)
        self.assertEqual((self.moc_runs(), self.last_log()), (runs, "hit"))


if __name__ == "__main__":
    MOC, SCRIPT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
