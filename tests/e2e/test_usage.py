"""`melodarc --help`, `-h`, `--version` and a command line with no word: the command forms
at once, a usage exit status, and no file touched (no KARVEL.ERR line)."""

import os
import subprocess

import pytest

from harness import BINARY


@pytest.mark.parametrize("args,status,stream", [
    pytest.param(["--help"], 0, "stdout", id="help"),
    pytest.param(["-h"], 0, "stdout", id="h"),
    pytest.param(["--help", "door.cfg"], 0, "stdout", id="help-with-more-words"),
    pytest.param([], 2, "stderr", id="no-arguments"),
])
def test_usage_prints_the_command_forms(tmp_path, args, status, stream):
    p = subprocess.run([BINARY] + args, cwd=tmp_path, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=10)
    assert p.returncode == status
    shown = (p.stdout if stream == "stdout" else p.stderr).decode()
    other = p.stderr if stream == "stdout" else p.stdout
    assert other == b""
    for form in ("melodarc CONFIGFILE [LOCAL] [/FD] [/nn | %IRQ%] [*CREDITS]",
                 "melodarc LOCAL [*CREDITS]", "melodarc check CONFIGFILE",
                 "melodarc monitor [NODE | SOCKET]", "melodarc EDITOR", "melodarc --version"):
        assert form in shown, shown
    assert os.listdir(tmp_path) == []


def test_version(tmp_path):
    p = subprocess.run([BINARY, "--version"], cwd=tmp_path, capture_output=True, timeout=10)
    assert (p.returncode, p.stdout, p.stderr) == (0, b"melodarc 2.0.0\n", b"")
    assert os.listdir(tmp_path) == []
