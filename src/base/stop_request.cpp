#include "base/stop_request.h"

namespace qm {
namespace {

thread_local const StopRequest* tls_stop_request = nullptr;

}  // namespace

const StopRequest* current_stop_request() noexcept { return tls_stop_request; }

bool stop_requested() noexcept { return tls_stop_request != nullptr && tls_stop_request->requested(); }

StopScope::StopScope(const StopRequest* request) noexcept : saved_(tls_stop_request) { tls_stop_request = request; }

StopScope::~StopScope() { tls_stop_request = saved_; }

}  // namespace qm
