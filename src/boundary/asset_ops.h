#pragma once
// Module-level, AssetBundle and Asset operations: the profile catalog, build features, CSS
// joining, asset loading from files or URLs (fetched through the host interpreter), bundle
// contents and asset descriptions.

#include "assets/asset_bundle.h"
#include "boundary/boundary_error.h"

namespace qm::boundary {

// Module-level operations; the handle is not used.
[[nodiscard]] BResult<PyRef> pdf_profile_catalog(PyObject* args);
[[nodiscard]] BResult<PyRef> build_features(PyObject* args);
[[nodiscard]] BResult<PyRef> concat_css(PyObject* args);
[[nodiscard]] BResult<PyRef> fetch_asset(PyObject* args);
[[nodiscard]] BResult<PyRef> vendored_asset(PyObject* args);

// Operations on a locked bundle or asset.
[[nodiscard]] BResult<PyRef> asset_bundle_add(assets::AssetBundle& bundle, PyObject* args);
[[nodiscard]] BResult<PyRef> asset_bundle_add_file(assets::AssetBundle& bundle, PyObject* args);
[[nodiscard]] BResult<PyRef> asset_bundle_assets_info(assets::AssetBundle& bundle, PyObject* args);
[[nodiscard]] BResult<PyRef> asset_bundle_css(assets::AssetBundle& bundle, PyObject* args);
[[nodiscard]] BResult<PyRef> asset_info(assets::Asset& asset, PyObject* args);

// The description of one asset: "name", "kind", "bytes", "trusted", "source" when it has one,
// and "font" for a font asset whose data yields a face name.
[[nodiscard]] BResult<PyRef> asset_info_to_dict(const assets::Asset& asset);

}  // namespace qm::boundary
