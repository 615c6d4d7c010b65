import threading

import pytest

import quillmark
from quillmark import _dispatch

UNKNOWN = "unknown QuillMark native operation: {}"
CAPSULE_INVALID = "PyCapsule_GetPointer called with invalid PyCapsule object"
CAPSULE_WRONG_NAME = "PyCapsule_GetPointer called with incorrect name"


def new_bundle():
    return _dispatch(None, "AssetBundle.new", ())


@pytest.mark.parametrize(
    "args",
    [(), (None,), (None, "AssetBundle.new"), (None, "AssetBundle.new", (), None)],
    ids=["none", "one", "two", "four"],
)
def test_dispatch_needs_exactly_three_arguments(args):
    with pytest.raises(TypeError) as info:
        _dispatch(*args)
    assert str(info.value) == f"_dispatch expected 3 arguments, got {len(args)}"


@pytest.mark.parametrize(
    "name, error",
    [(42, TypeError), (b"AssetBundle.new", TypeError), (None, TypeError), ("bad\ud800", UnicodeEncodeError)],
    ids=["int", "bytes", "none", "lone-surrogate"],
)
def test_name_conversion_errors_are_cpythons_own(name, error):
    with pytest.raises(error) as info:
        _dispatch(None, name, ())
    assert type(info.value) is error
    assert "unknown" not in str(info.value)


@pytest.mark.parametrize(
    "html, css",
    [("<p>bad \ud800</p>", ""), ("<p>ok</p>", "p { color: red } /* \udfff */")],
    ids=["html", "css"],
)
def test_a_lone_surrogate_in_the_source_raises_cpythons_error(html, css):
    with pytest.raises(UnicodeEncodeError):
        quillmark.PdfEngine().render_pdf(html, css)


@pytest.mark.parametrize(
    "name",
    [
        "",
        "render",
        "export_pdf_structure",  # near, but not, a module-level name
        "verify_pdf_ua",
        "extract_pdf_page_text",
        "assetbundle.new",  # names are case-sensitive
        "compiledDocument.stats",
        "PdfEngine",  # a group prefix needs its dot
        "Asset",
    ],
)
def test_unknown_module_level_names(name):
    with pytest.raises(ValueError) as info:
        _dispatch(None, name, ())
    assert str(info.value) == UNKNOWN.format(name)


def test_nul_in_a_message_becomes_backslash_zero():
    with pytest.raises(ValueError) as info:
        _dispatch(None, "a\x00b", ())
    assert str(info.value) == "unknown QuillMark native operation: a\\0b"
    bundle = new_bundle()
    with pytest.raises(ValueError) as info:
        _dispatch(bundle, "AssetBundle.\x00", [])
    assert str(info.value) == "unknown AssetBundle operation: AssetBundle.\\0"


@pytest.mark.parametrize("handle", [None, 42, object(), "text"], ids=["none", "int", "object", "str"])
def test_asset_bundle_new_ignores_the_handle(handle):
    bundle = _dispatch(handle, "AssetBundle.new", ())
    assert repr(bundle).startswith('<capsule object "quillmark.AssetBundle" at ')


@pytest.mark.parametrize(
    "sequence",
    [(), [], "", range(0)],
    ids=["tuple", "list", "str", "range"],
)
def test_argument_sequence_may_be_any_sequence(sequence):
    assert repr(_dispatch(None, "AssetBundle.new", sequence)).startswith('<capsule object "quillmark.AssetBundle"')


@pytest.mark.parametrize(
    "sequence, count",
    [((1,), 1), ([None, None], 2), ("ab", 2)],
    ids=["tuple", "list", "str"],
)
def test_item_count_is_checked_before_anything_else(sequence, count):
    with pytest.raises(ValueError) as info:
        _dispatch(None, "AssetBundle.new", sequence)
    assert str(info.value) == f"expected a 0-item sequence, got {count} items"


def test_argument_sequence_errors_pass_through():
    class BrokenLength:
        def __len__(self):
            raise ZeroDivisionError("length failed")

        def __getitem__(self, index):
            raise IndexError(index)

    with pytest.raises(ZeroDivisionError, match="length failed"):
        _dispatch(None, "AssetBundle.new", BrokenLength())
    with pytest.raises(TypeError):
        _dispatch(None, "AssetBundle.new", 5)


@pytest.mark.parametrize(
    "name",
    ["AssetBundle.", "AssetBundle.nope", "AssetBundle.add_files", "AssetBundle.css2", "AssetBundle.CSS", "AssetBundle.new "],
)
@pytest.mark.parametrize("sequence", [(), [], [1, 2, 3]], ids=["tuple", "list", "three-items"])
def test_unknown_bundle_operation_on_a_valid_bundle(name, sequence):
    bundle = new_bundle()
    with pytest.raises(ValueError) as info:
        _dispatch(bundle, name, sequence)
    assert str(info.value) == f"unknown AssetBundle operation: {name}"


@pytest.mark.parametrize(
    "name",
    ["AssetBundle.css", "Asset.info", "Asset.", "PdfEngine.render_pdf", "PdfEngine.", "CompiledDocument.stats"],
)
def test_group_names_need_a_capsule_of_their_kind(name):
    # Not a capsule at all.
    with pytest.raises(ValueError) as info:
        _dispatch(None, name, ())
    assert str(info.value) == CAPSULE_INVALID


@pytest.mark.parametrize(
    "name",
    ["Asset.info", "Asset.", "PdfEngine.render_pdf", "PdfEngine.get_document_lang", "CompiledDocument.stats",
     "CompiledDocument.nope"],
)
def test_a_bundle_is_refused_where_another_kind_is_expected(name):
    bundle = new_bundle()
    with pytest.raises(ValueError) as info:
        _dispatch(bundle, name, ())
    assert str(info.value) == CAPSULE_WRONG_NAME
    # The refusal leaves the bundle untouched and usable.
    with pytest.raises(ValueError, match="unknown AssetBundle operation"):
        _dispatch(bundle, "AssetBundle.nope", ())


def test_lock_is_released_on_every_path():
    bundle = new_bundle()
    for sequence in [(), [1], "xyz"]:
        for _ in range(3):
            with pytest.raises(ValueError) as info:
                _dispatch(bundle, "AssetBundle.nope", sequence)
            assert str(info.value) == "unknown AssetBundle operation: AssetBundle.nope"


def test_one_bundle_used_from_many_threads_is_never_left_locked():
    # Every call holds the interpreter lock while it holds the bundle's lock, so calls from
    # different threads never overlap: each must see the bundle free, none "already in use".
    bundle = new_bundle()
    errors = []

    def work():
        for _ in range(300):
            try:
                _dispatch(bundle, "AssetBundle.nope", ())
            except ValueError as error:
                errors.append(str(error))
            except RuntimeError as error:
                errors.append("runtime: " + str(error))

    threads = [threading.Thread(target=work) for _ in range(6)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert set(errors) == {"unknown AssetBundle operation: AssetBundle.nope"}
    assert len(errors) == 6 * 300


def test_facade_asset_bundle_holds_its_capsule():
    bundle = quillmark.AssetBundle()
    assert repr(bundle._handle).startswith('<capsule object "quillmark.AssetBundle" at ')
    with pytest.raises(ValueError) as info:
        _dispatch(bundle._handle, "AssetBundle.unknown", ())
    assert str(info.value) == "unknown AssetBundle operation: AssetBundle.unknown"
    assert quillmark.AssetBundle()._handle is not bundle._handle


PANIC = "panic in QuillMark's native Python boundary"
IN_USE = "Quillmark native object is already in use by another call"
POISONED = "Quillmark native object is unavailable after a previous panic"


class ReentrantFlag:
    """Not a bool: the strict-bool check reads __class__, which here calls back into the module
    while the outer call still holds its object's lock."""

    def __init__(self, call):
        self.call = call
        self.seen = None

    @property
    def __class__(self):
        try:
            self.call()
        except RuntimeError as error:
            self.seen = str(error)
        return int


@pytest.mark.parametrize(
    "make_handle, name, items, message",
    [
        (new_bundle, "AssetBundle.add_file", lambda flag: ("x.css", "css", None, flag, False),
         "add_file() argument 'trusted' must be bool, not ReentrantFlag"),
        (lambda: quillmark.PdfEngine()._handle, "PdfEngine.set_document_css_required", lambda flag: (flag,),
         "set_document_css_required() argument 'value' must be bool, not ReentrantFlag"),
    ],
    ids=["bundle", "engine"],
)
def test_a_second_call_on_a_locked_object_is_refused_at_once(make_handle, name, items, message):
    handle = make_handle()
    prefix = name.split(".")[0]
    flag = ReentrantFlag(lambda: _dispatch(handle, prefix + ".nope", ()))
    with pytest.raises(TypeError) as info:
        _dispatch(handle, name, items(flag))
    assert str(info.value) == message
    assert flag.seen == IN_USE
    # The outer call released the lock on its error path.
    with pytest.raises(ValueError) as info:
        _dispatch(handle, prefix + ".nope", ())
    assert str(info.value) == f"unknown {prefix} operation: {prefix}.nope"


def call_without_builtins_none(call):
    # The boundary finds None through the builtins module; without it, building a None result
    # is an internal fault (a panic) in the middle of an operation.
    import builtins

    saved = getattr(builtins, "None")
    delattr(builtins, "None")
    try:
        return call()
    finally:
        setattr(builtins, "None", saved)


def test_a_panic_raises_the_fixed_text_and_poisons_the_locked_object(tmp_path):
    path = tmp_path / "a.css"
    path.write_bytes(b"a{}")
    asset = quillmark.vendored_asset(str(path), "css", "a", True)
    bundle = new_bundle()
    engine = quillmark.PdfEngine()
    calls = [
        (bundle, lambda: _dispatch(bundle, "AssetBundle.add", (asset._handle,))),
        (engine._handle, lambda: engine.get_document_lang()),
    ]
    for handle, call in calls:
        with pytest.raises(RuntimeError) as info:
            call_without_builtins_none(call)
        assert str(info.value) == PANIC
        prefix = "AssetBundle" if handle is bundle else "PdfEngine"
        # Every later call is refused, an unknown name and a valid empty item list included.
        for name in [prefix + ".nope", prefix + ".css" if handle is bundle else prefix + ".get_document_title"]:
            with pytest.raises(RuntimeError) as info:
                _dispatch(handle, name, ())
            assert str(info.value) == POISONED
    # The asset's own lock was released before the fault, so it is not poisoned; other objects
    # of the same kinds still work.
    assert asset.info()["name"] == "a"
    fresh = quillmark.AssetBundle()
    fresh.add(asset)
    assert [entry["name"] for entry in fresh.assets_info()] == ["a"]
    assert quillmark.PdfEngine().get_document_lang() is None
