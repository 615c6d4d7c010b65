import pytest

from probe_client import finish_probe


@pytest.fixture(scope="session", autouse=True)
def probe_exits_cleanly():
    yield
    status, written = finish_probe()
    assert status == 0, written
