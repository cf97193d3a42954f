#pragma once
// One JavaScriptCore context per thread for reading JSON text. It is never destroyed: tearing
// down a JSC virtual machine costs more than it saves and trips the sanitizers' type checks
// inside the library.
#include <jsc/jsc.h>

namespace ostrane::platform {

inline JSCContext* shared_json_context() {
  thread_local JSCContext* ctx = jsc_context_new();
  jsc_context_clear_exception(ctx);
  return ctx;
}

}  // namespace ostrane::platform
