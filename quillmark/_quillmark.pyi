# The native module: one entry point, taking a native handle (or None), an operation name and the
# operation's positional arguments.
from collections.abc import Sequence
from typing import Any

def _dispatch(handle: object, name: str, args: Sequence[object], /) -> Any: ...
