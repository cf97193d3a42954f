/*
 * Moves a solely owned engine into shared state and publishes it to other threads through a slot
 * whose mutex guards the pointer.
 */
#include "state/app_state.hpp"

#include "verify/verify.hpp"

namespace ostrane::state {

std::variant<AppState, AppState::Failed> AppState::create(std::unique_ptr<OstraneCore> core,
                                                          verify::VerifiedContent content) {
  auto attached = core->attach_content(std::move(content));
  // A failed attach hands the engine back with the error, so the caller can still pass it to
  // without_parts.
  if (!attached) return Failed{std::move(core), std::move(attached).error()};
  return AppState{std::shared_ptr<OstraneCore>(std::move(core))};
}

AppState AppState::without_parts(std::unique_ptr<OstraneCore> core) {
  return AppState{std::shared_ptr<OstraneCore>(std::move(core))};
}

void StateSlot::manage(AppState state) {
  std::lock_guard<std::mutex> g(lock_);
  core_ = std::move(state.core);
}

std::shared_ptr<OstraneCore> StateSlot::core() const {
  std::lock_guard<std::mutex> g(lock_);
  return core_;
}

}  // namespace ostrane::state
