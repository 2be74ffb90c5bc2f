import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import BINARY, Door  # noqa: E402


@pytest.fixture(scope="session", autouse=True)
def program_on_path(tmp_path_factory):
    """A bare `melodarc` in a shell line the tests run is the build under test, never a
    melodarc installed on the machine (the Debian package's /usr/bin/melodarc)."""
    directory = tmp_path_factory.mktemp("path")
    os.symlink(BINARY, directory / "melodarc")
    os.environ["PATH"] = f"{directory}{os.pathsep}{os.environ.get('PATH', '')}"
    yield


@pytest.fixture
def door(tmp_path):
    """Starts doors in tmp_path; every door started is killed at the end of the test."""
    if not os.path.exists(BINARY):
        pytest.fail(f"{BINARY} is not built")
    started = []

    def start(args, **kwargs):
        d = Door(args, kwargs.pop("cwd", tmp_path), **kwargs)
        started.append(d)
        return d

    yield start
    for d in started:
        d.close()


@pytest.fixture(scope="session")
def installed(tmp_path_factory):
    """`cmake --install` of the build into a fresh prefix, as a sysop installs: the
    prefix, and the paths the install wrote (its manifest)."""
    build = os.path.dirname(BINARY)
    prefix = tmp_path_factory.mktemp("prefix")
    done = subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    with open(os.path.join(build, "install_manifest.txt")) as f:
        written = f.read().splitlines()
    return prefix, written
