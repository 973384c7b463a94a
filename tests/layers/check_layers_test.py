#!/usr/bin/env python3
"""The layer check against a scratch tree holding the project's own README.md."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".").resolve()
CHECK = SOURCE / "scripts" / "check-layers.py"


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="layers-"))
        shutil.copy(SOURCE / "README.md", self.root / "README.md")

    def tearDown(self):
        shutil.rmtree(self.root)

    def plant(self, path, header):
        file = self.root / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(f'#include <vector>\n\n#include "{header}"\n', encoding="utf-8")

    def run_check(self):
        return subprocess.run([sys.executable, CHECK, self.root], capture_output=True,
                              text=True, timeout=60)

    def test_includes_against_the_table(self):
        cases = [
            # (file, included header, allowed)
            ("src/serial/comm64.cpp", "protocol/datamod.h", False),
            ("src/link/frames.cpp", "image/firmware.h", False),
            ("src/image/firmware.cpp", "text/hex_text.h", False),
            ("src/app/worker.cpp", "gui/main_window.h", False),
            ("tools/zovsim/simulator.cpp", "serial/comm64.h", False),
            ("tools/zovimg/main.cpp", "zovsim/simulator.h", False),
            ("src/serial/comm64.cpp", "handover/ui_thread.h", True),
            ("src/protocol/datamod.cpp", "serial/comm64.h", True),
            ("src/protocol/datamod.cpp", "link/frames.h", True),
            ("src/app/worker.cpp", "protocol/datamod.h", True),
            # What a used folder uses comes with it: text uses image, which uses link.
            ("src/text/hex_text.cpp", "link/frames.h", True),
            ("tools/zovsim/main.cpp", "app/run_outcome.h", True),
            ("src/gui/main_window.cpp", "app/run_driver.h", True),
            ("tests/support/sim_fixture.h", "gui/main_window.h", True),
            ("src/serial/comm64.cpp", "comm64.h", True),
            # The wizards' and zovflash's own folders stand side by side above the run.
            ("src/app/worker.cpp", "bench/station.h", False),
            ("src/wizard/wizard_run.cpp", "bench/station.h", False),
            ("src/bench/station.cpp", "wizard/wizard_run.h", False),
            ("src/gui/main_window.cpp", "bench/port_run.h", False),
            ("tools/zovflash/main.cpp", "wizard/startup_args.h", False),
            ("src/gui/main_window.cpp", "wizard/wizard_run.h", True),
            ("tools/zovflash/main.cpp", "bench/station.h", True),
            ("src/bench/port_run.cpp", "app/run_assembly.h", True),
        ]
        for path, header, allowed in cases:
            with self.subTest(path=path, header=header):
                for old in self.root.glob("*/"):
                    shutil.rmtree(old)
                self.plant(path, header)
                result = self.run_check()
                self.assertEqual(result.returncode, 0 if allowed else 1, result.stderr)
                if not allowed:
                    self.assertIn(f'{path}:3: includes "{header}"', result.stderr)

    def test_a_readme_without_the_table_is_an_error(self):
        (self.root / "README.md").write_text("# zovprog\n\nNo layout here.\n", encoding="utf-8")
        result = self.run_check()
        self.assertEqual(result.returncode, 2)
        self.assertIn("no layout table", result.stderr)

    def test_a_row_naming_a_folder_below_it_is_an_error(self):
        readme = self.root / "README.md"
        text = readme.read_text(encoding="utf-8")
        readme.write_text(text.replace("| frames, checksum, scrambler, pattern search, the fixed link values | — |",
                                       "| frames, checksum, scrambler, pattern search, the fixed link values | serial |"),
                          encoding="utf-8")
        result = self.run_check()
        self.assertEqual(result.returncode, 2)
        self.assertIn("src/link: 'serial' is not a folder above it", result.stderr)

    def test_the_project_itself_keeps_the_rule(self):
        result = subprocess.run([sys.executable, CHECK, SOURCE], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
