import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import BINARY, Door  # noqa: E402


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
