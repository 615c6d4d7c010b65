#pragma once
// Native objects travel to Python as capsules that point to a NativeCell (lock word, poison
// flag, payload). Each capsule name stands for exactly one payload type.

#include <new>
#include <string_view>

#include "assets/asset_bundle.h"
#include "base/native_cell.h"
#include "batch/compiled_document.h"
#include "boundary/boundary_error.h"
#include "engine/engine_build.h"

namespace qm::boundary {

enum class CapsuleKind { PdfEngine, AssetBundle, Asset, CompiledDocument };

// "quillmark.PdfEngine", "quillmark.AssetBundle", "quillmark.Asset", "quillmark.CompiledDocument".
const char* capsule_name(CapsuleKind kind) noexcept;

inline constexpr std::string_view kObjectInUse = "Quillmark native object is already in use by another call";
inline constexpr std::string_view kObjectPoisoned = "Quillmark native object is unavailable after a previous panic";

// The payload type of each capsule kind. A kind without a specialisation cannot be made yet.
template <CapsuleKind Kind>
struct CapsulePayload;
template <>
struct CapsulePayload<CapsuleKind::PdfEngine> {
    using type = engine::PdfEngine;
};
template <>
struct CapsulePayload<CapsuleKind::AssetBundle> {
    using type = assets::AssetBundle;
};
template <>
struct CapsulePayload<CapsuleKind::Asset> {
    using type = assets::Asset;
};
// Shared, so that a call copies the handle under the lock and renders without it.
template <>
struct CapsulePayload<CapsuleKind::CompiledDocument> {
    using type = std::shared_ptr<const batch::CompiledDocument>;
};

namespace detail {

template <CapsuleKind Kind>
void destroy_capsule(PyObject* capsule) noexcept {
    // No lock check: _dispatch holds a reference to the handle for the whole of every call, so
    // the capsule cannot die while a call uses it. A panic escaping a payload's destructor ends
    // the process (noexcept).
    void* pointer = PyCapsule_GetPointer(capsule, capsule_name(Kind));
    if (pointer == nullptr) {
        PyErr_Clear();
        return;
    }
    using Payload = typename CapsulePayload<Kind>::type;
    delete static_cast<NativeCell<Payload>*>(static_cast<NativeCellBase*>(pointer));
}

BResult<PyRef> wrap_cell(NativeCellBase* cell, CapsuleKind kind, PyCapsule_Destructor destructor,
                         void (*drop)(NativeCellBase*) noexcept);

}  // namespace detail

// A new capsule owning a fresh, unlocked and unpoisoned cell with the payload moved in. If the
// capsule cannot be made, the payload is dropped and the pending exception returned.
template <CapsuleKind Kind>
[[nodiscard]] BResult<PyRef> make_capsule(typename CapsulePayload<Kind>::type payload) {
    using Payload = typename CapsulePayload<Kind>::type;
    auto* cell = new NativeCell<Payload>(std::move(payload));
    return detail::wrap_cell(cell, Kind, &detail::destroy_capsule<Kind>,
                             [](NativeCellBase* base) noexcept { delete static_cast<NativeCell<Payload>*>(base); });
}

// Looks the capsule up under the kind's name and takes its try-lock. Errors: CPython's own
// ValueError for an object that is not a capsule of that name, RuntimeError kObjectInUse, and
// RuntimeError kObjectPoisoned (the lock is released again first).
[[nodiscard]] BResult<NativeGuard> lock_capsule(PyObject* handle, CapsuleKind kind);

// The payload behind a guard taken with lock_capsule for Kind.
template <CapsuleKind Kind>
typename CapsulePayload<Kind>::type& locked_payload(const NativeGuard& guard) noexcept {
    return guarded_payload<typename CapsulePayload<Kind>::type>(guard);
}

[[nodiscard]] inline BResult<PyRef> make_engine_capsule(engine::PdfEngine engine) {
    return make_capsule<CapsuleKind::PdfEngine>(std::move(engine));
}
[[nodiscard]] inline BResult<PyRef> make_asset_bundle_capsule(assets::AssetBundle bundle) {
    return make_capsule<CapsuleKind::AssetBundle>(std::move(bundle));
}
[[nodiscard]] inline BResult<PyRef> make_asset_capsule(assets::Asset asset) {
    return make_capsule<CapsuleKind::Asset>(std::move(asset));
}
[[nodiscard]] inline BResult<PyRef> make_compiled_document_capsule(std::shared_ptr<const batch::CompiledDocument> document) {
    return make_capsule<CapsuleKind::CompiledDocument>(std::move(document));
}
[[nodiscard]] inline BResult<NativeGuard> borrow_asset_bundle(PyObject* handle) {
    return lock_capsule(handle, CapsuleKind::AssetBundle);
}
[[nodiscard]] inline BResult<NativeGuard> borrow_asset(PyObject* handle) {
    return lock_capsule(handle, CapsuleKind::Asset);
}

}  // namespace qm::boundary
