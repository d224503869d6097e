#!/usr/bin/env python3
"""The layer check on a small tree of the house's rooms, with the real table
of docs/design.md: clean, it passes; with one planted fault of each kind (an
angle include, a ".." path, a test helper that reaches up, a link line), it
fails and names the file or the target.

    CXX=g++ scripts/layer_check_test.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CHECK = os.path.join(HERE, "layer_check.py")

CLEAN = {
    "host/halt.h": '#pragma once\nstruct Halt { int code; };\n',
    "files/files.h": '#pragma once\n#include "host/halt.h"\n',
    "platform/platform.h": '#pragma once\n#include "files/files.h"\n',
    "checker/run_state.h": '#pragma once\n#include "platform/platform.h"\n',
    "editor/main_menu.h": '#pragma once\n#include "platform/platform.h"\n',
    "tests/scratch_dir.h": '#pragma once\n#include "host/halt.h"\n',
    "tests/test_support.h": '#pragma once\n#include "tests/scratch_dir.h"\n',
    "host/install_dir_test.cc": '#include "tests/scratch_dir.h"\n',
}
LINKS = ("warden_host\t{root}/host\t\n"
         "warden_files\t{root}/files\twarden_host\n"
         "warden_platform\t{root}/platform\twarden_files;GTest::gtest\n")


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="layer-check-")
        os.makedirs(os.path.join(self.root, "docs"))
        shutil.copy(os.path.join(ROOT, "docs", "design.md"), os.path.join(self.root, "docs"))
        for path, text in CLEAN.items():
            self.write(path, text)
        self.write("layer_links.txt", LINKS.format(root=self.root))

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self):
        done = subprocess.run(
            [sys.executable, CHECK, self.root, "--compiler", os.environ.get("CXX", "c++"),
             "--links", os.path.join(self.root, "layer_links.txt")],
            capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_the_clean_tree_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_each_planted_fault_is_caught(self):
        cases = [
            ("an angle include", "host/halt.h",
             '#pragma once\n#include <checker/run_state.h>\n', "host/halt.h: reaches checker/"),
            ("a .. path", "host/halt.h",
             '#pragma once\n#include "../editor/main_menu.h"\n', "host/halt.h: reaches editor/"),
            ("a .. inside a room's path", "host/halt.h",
             '#pragma once\n#include "host/../platform/platform.h"\n',
             "host/halt.h: reaches platform/"),
            ("a room beside", "checker/run_state.h",
             '#pragma once\n#include "editor/main_menu.h"\n',
             "checker/run_state.h: reaches editor/"),
            ("a test helper that reaches up", "tests/scratch_dir.h",
             '#pragma once\n#include "platform/platform.h"\n',
             "host/install_dir_test.cc: reaches platform/"),
            ("a production file that includes a test helper", "files/files.h",
             '#pragma once\n#include "tests/scratch_dir.h"\n', "files/files.h: reaches tests/"),
        ]
        for what, path, text, said in cases:
            with self.subTest(what):
                self.write(path, text)
                code, out = self.run_check()
                self.write(path, CLEAN[path])
                self.assertEqual(code, 1, out)
                self.assertIn(said, out)

    def test_a_link_line_up_is_caught(self):
        self.write("layer_links.txt", LINKS.format(root=self.root) +
                   f"warden_console\t{self.root}/console\twarden_host;warden_platform\n")
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertIn("link: warden_console (console/) links warden_platform (platform/)", out)


if __name__ == "__main__":
    unittest.main()
