"""The wait for quiet, for the programs that drive the door where it waits at no prompt a
test could name (the field run after a hostile stream) or with no monitor attached (the
benchmarks, whose figures a monitor's traffic would be part of). The tests themselves wait
for the door's events instead (harness.Door.wait_input)."""
import time


def wait_settled(side, quiet=0.3, timeout=10.0):
    """Waits until nothing more has arrived on side for quiet seconds."""
    deadline = time.monotonic() + timeout
    last = side.mark()
    while time.monotonic() < deadline:
        time.sleep(quiet)
        now = side.mark()
        if now == last:
            return
        last = now
    raise AssertionError("the door kept sending")
