#pragma once
// The shell's managed state: the engine facade, shared by reference counting with the command
// bridge, the event pump, the sync loop and the window code.
#include <memory>
#include <mutex>
#include <variant>

#include "ostrane/core.hpp"
#include "ostrane/error.hpp"

namespace ostrane::verify {
class VerifiedContent;
}

namespace ostrane::state {

struct AppState {
  std::shared_ptr<OstraneCore> core;

  struct Failed {
    std::unique_ptr<OstraneCore> core;  // given back unchanged
    Error error;
  };
  // Attaches the verified content and with it the annotation store.
  static std::variant<AppState, Failed> create(std::unique_ptr<OstraneCore> core, verify::VerifiedContent content);
  // The facade without content reader and store.
  static AppState without_parts(std::unique_ptr<OstraneCore> core);
};

// Where the state is handed over, once; read by every command and background thread.
class StateSlot {
 public:
  void manage(AppState state);
  // Null until managed (and for good when the data folder could not be made).
  std::shared_ptr<OstraneCore> core() const;

 private:
  mutable std::mutex lock_;
  std::shared_ptr<OstraneCore> core_;
};

}  // namespace ostrane::state
