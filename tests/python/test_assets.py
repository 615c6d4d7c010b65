import http.server
import threading
import time

import pytest

import quillmark
from quillmark import AssetBundle, _dispatch

UNKNOWN_KIND = 'unknown asset kind: "{}" (expected css|font|image|pdf|svg|other)'


@pytest.fixture(scope="module")
def server():
    """A local HTTP server on an ephemeral port serving a few fixed paths."""
    bodies = {"/style.css": b"p{color:red}", "/dir/": b"index", "/font.ttf": b"not a font"}
    seen = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            seen.append((self.path, self.headers.get("Authorization")))
            body = bodies.get(self.path)
            if body is None:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{httpd.server_address[1]}", seen
    httpd.shutdown()
    httpd.server_close()


def write(tmp_path, name, data):
    path = tmp_path / name
    path.write_bytes(data)
    return str(path)


def test_fetch_asset_returns_the_body(server):
    base, _ = server
    body = quillmark.fetch_asset(base + "/style.css")
    assert type(body) is bytes and body == b"p{color:red}"


def test_fetch_asset_passes_http_errors_through(server):
    base, _ = server
    import urllib.error

    with pytest.raises(urllib.error.HTTPError):
        quillmark.fetch_asset(base + "/missing")


@pytest.mark.parametrize(
    "url, shown",
    [("ftp://host/x", "ftp://host/x"), ("file:///etc/passwd", "file:///etc/passwd"),
     ("ftp://user:secret@host/x", "ftp://host/x"), ("style.css", "style.css"), ("", "")],
)
def test_fetch_asset_accepts_only_http_and_https(url, shown):
    with pytest.raises(ValueError) as info:
        quillmark.fetch_asset(url)
    assert str(info.value) == f'fetch_asset accepts only http and https URLs, not "{shown}"'


def test_remote_add_file_fetches_through_the_host(server):
    base, seen = server
    bundle = AssetBundle()
    asset = bundle.add_file(base + "/style.css", "css", None, True, True)
    info = asset.info()
    assert info == {"name": "style.css", "kind": "css", "bytes": 12, "trusted": True, "source": base + "/style.css"}
    assert bundle.css() == "p{color:red}"
    dir_asset = bundle.add_file(base + "/dir/", "other", None, False, True)
    assert dir_asset.info()["name"] == "remote_asset"
    assert seen[-2][0] == "/style.css"
    # The host's own errors pass through; the bundle is unchanged.
    import urllib.error

    with pytest.raises(urllib.error.HTTPError):
        bundle.add_file(base + "/missing.css", "css", None, True, True)
    assert len(bundle.assets_info()) == 2


@pytest.mark.parametrize("fetch", ["fetch_asset", "add_file"])
def test_credentials_in_urls_are_refused_without_showing_them(server, fetch):
    base, seen = server
    url = base.replace("http://", "http://user:secret@") + "/style.css"
    requests_before = len(seen)
    with pytest.raises(ValueError) as info:
        if fetch == "fetch_asset":
            quillmark.fetch_asset(url)
        else:
            AssetBundle().add_file(url, "css", None, True, True)
    assert str(info.value) == f'asset URLs may not carry credentials (user:password@): "{base}/style.css"'
    assert len(seen) == requests_before


def test_remote_sources_need_the_remote_switch(server):
    base, _ = server
    with pytest.raises(ValueError) as info:
        AssetBundle().add_file(base + "/style.css", "css", None, False, False)
    assert str(info.value) == "remote asset disabled (set remote=True to fetch)"


def test_add_file_and_info(tmp_path):
    path = write(tmp_path, "site.css", b"body{}")
    bundle = AssetBundle()
    asset = bundle.add_file(path, " CSS ", None, False, False)
    expected = {"name": "site.css", "kind": "css", "bytes": 6, "trusted": False, "source": path}
    assert list(asset.info().items()) == list(expected.items())
    named = bundle.add_file(path, "other", "renamed", True, False)
    assert named.info()["name"] == "renamed" and named.info()["kind"] == "other"
    assert bundle.assets_info() == [expected, named.info()]


@pytest.mark.parametrize(
    "kind, name, data, message",
    [
        ("stylesheet", "a.css", b"x", UNKNOWN_KIND.format("stylesheet")),
        (" Fonts ", "a.css", b"x", UNKNOWN_KIND.format(" Fonts ")),
        ("font", "a.woff2", b"x", "unsupported font format (expected .ttf or .otf)"),
        ("font", "a.ttf", b"not a font", "invalid font data (unable to parse)"),
        ("pdf", "a.pdf", b"%PDF-1.7", "invalid pdf data: PDF parse error: PDF contains no indirect objects"),
    ],
)
def test_add_file_refusals_leave_the_bundle_unchanged(tmp_path, kind, name, data, message):
    bundle = AssetBundle()
    path = write(tmp_path, name, data)
    with pytest.raises(ValueError) as info:
        bundle.add_file(path, kind, None, False, False)
    assert str(info.value) == message
    with pytest.raises(ValueError) as info:
        quillmark.vendored_asset(path, kind)
    assert str(info.value) == message
    assert bundle.assets_info() == []


def test_add_file_missing_file(tmp_path):
    with pytest.raises(ValueError) as info:
        AssetBundle().add_file(str(tmp_path / "gone.css"), "css", None, False, False)
    assert "No such file or directory" in str(info.value)
    with pytest.raises(ValueError):
        AssetBundle().add_file(str(tmp_path), "css", None, False, False)  # a directory is no asset


@pytest.mark.parametrize(
    "texts, expected",
    [
        ([b"a{}", b"b{}"], "a{}\n\nb{}"),
        ([b"", b"b{}"], "b{}"),
        ([b"a{}", b""], "a{}\n\n"),
        ([b"x\xffy", b"\xe2\x82"], "x\ufffdy\n\n\ufffd"),
        ([], ""),
    ],
)
def test_bundle_css_joins_stylesheets(tmp_path, texts, expected):
    bundle = AssetBundle()
    for i, data in enumerate(texts):
        bundle.add_file(write(tmp_path, f"s{i}.css", data), "css", None, False, False)
    bundle.add_file(write(tmp_path, "img.png", b"\x89PNG"), "image", None, False, False)
    assert bundle.css() == expected


def test_add_copies_the_asset_and_vendored_assets_stand_alone(tmp_path):
    asset = quillmark.vendored_asset(write(tmp_path, "a.css", b"a{}"), "css", "a", True)
    bundle = AssetBundle()
    bundle.add(asset)
    bundle.add(asset)
    assert [i["name"] for i in bundle.assets_info()] == ["a", "a"]
    assert asset.info() == {"name": "a", "kind": "css", "bytes": 3, "trusted": True,
                            "source": str(tmp_path / "a.css")}
    with pytest.raises(ValueError) as info:
        _dispatch(bundle._handle, "AssetBundle.add", (bundle._handle,))
    assert str(info.value) == "PyCapsule_GetPointer called with incorrect name"


def test_asset_and_bundle_operation_errors(tmp_path):
    asset = quillmark.vendored_asset(write(tmp_path, "a.css", b"a{}"), "css")
    with pytest.raises(ValueError) as info:
        _dispatch(asset._handle, "Asset.", ())
    assert str(info.value) == "unknown Asset operation: Asset."
    with pytest.raises(ValueError) as info:
        _dispatch(asset._handle, "Asset.info", (1,))
    assert str(info.value) == "expected a 0-item sequence, got 1 items"
    with pytest.raises(TypeError) as info:
        _dispatch(None, "vendored_asset", (str(tmp_path / "a.css"), "css", None, 1, False))
    assert str(info.value) == "vendored_asset() argument 'trusted' must be bool, not int"
    with pytest.raises(ValueError) as info:
        _dispatch(AssetBundle()._handle, "AssetBundle.add_file", ("a", "css"))
    assert str(info.value) == "expected a 5-item sequence, got 2 items"


FONTS = __import__("pathlib").Path(__file__).resolve().parents[1] / "fixtures" / "fonts"


def test_font_assets_report_their_face_and_register_with_an_engine():
    bundle = AssetBundle()
    asset = bundle.add_file(str(FONTS / "small_cff.otf"), "font", None, False, False)
    assert asset.info() == {"name": "small_cff.otf", "kind": "font", "bytes": 616, "trusted": False,
                            "source": str(FONTS / "small_cff.otf"), "font": "SeedCFF"}
    engine = quillmark.PdfEngine(font_dirs=[str(FONTS)])
    assert engine.register_bundle(bundle) is None


class FakeResponse:
    def __init__(self, body):
        self.body = body
        self.closed = False

    def read1(self, size):
        if isinstance(self.body, Exception):
            raise self.body
        chunk, self.body = self.body[:size], self.body[size:]
        return chunk

    def close(self):
        self.closed = True


@pytest.mark.parametrize(
    "body, error, message",
    [(b"data", None, None), ("text", TypeError, "expected bytes"), (OSError("reset"), OSError, "reset")],
    ids=["bytes", "str-body", "read-fails"],
)
def test_fetch_asset_uses_an_idle_timeout_and_closes_the_response(monkeypatch, body, error, message):
    import urllib.request

    calls = []
    response = FakeResponse(body)

    def fake_urlopen(*args, **kwargs):
        calls.append((args, kwargs))
        return response

    monkeypatch.setattr(urllib.request, "urlopen", fake_urlopen)
    if error is None:
        assert quillmark.fetch_asset("https://example.invalid/a.css") == b"data"
    else:
        with pytest.raises(error) as info:
            quillmark.fetch_asset("https://example.invalid/a.css")
        assert str(info.value) == message
    assert calls == [(("https://example.invalid/a.css",), {"timeout": 10.0})]
    assert response.closed


@pytest.fixture()
def endless_server():
    """A loopback server whose /forever streams without end, whose /drip sends one body byte a
    second and whose /drip-headers one header byte a second; each handler stops by itself once
    the client has gone or after a minute."""

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            deadline = time.monotonic() + 60
            if self.path == "/drip-headers":
                self.drip_headers(deadline)
                return
            self.send_response(200)
            self.end_headers()
            chunk, pause = (b"x" * 65536, 0.0) if self.path == "/forever" else (b"x", 1.0)
            try:
                while time.monotonic() < deadline:
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    time.sleep(pause)
            except OSError:
                pass

        def drip_headers(self, deadline):
            """The status line, then one header byte a second, never ending the headers."""
            try:
                self.wfile.write(b"HTTP/1.1 200 OK\r\nX-Slow: ")
                while time.monotonic() < deadline:
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(1.0)
            except OSError:
                pass

        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    httpd.daemon_threads = True
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{httpd.server_address[1]}"
    httpd.shutdown()
    httpd.server_close()


def test_fetch_asset_stops_a_body_past_the_asset_size_limit(endless_server):
    url = endless_server + "/forever"
    with pytest.raises(ValueError) as info:
        quillmark.fetch_asset(url)
    assert str(info.value) == f'fetch_asset: the response of "{url}" is larger than 268435456 bytes'


@pytest.mark.parametrize("path", ["/drip", "/drip-headers"], ids=["body", "headers"])
def test_fetch_asset_gives_up_on_a_dripping_response_at_its_deadline(endless_server, path):
    url = endless_server + path
    started = time.monotonic()
    with pytest.raises(TimeoutError) as info:
        quillmark.fetch_asset(url)
    assert str(info.value) == f'fetch_asset: the response of "{url}" did not end within 30 seconds'
    assert time.monotonic() - started < 40
