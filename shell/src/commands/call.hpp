#pragma once
// One request being served: state lookup and argument reading with the bridge's refusal texts.
#include <optional>
#include <string>
#include <type_traits>

#include "commands/bridge.hpp"
#include "commands/command_error.hpp"

namespace ostrane::commands {

class Call {
 public:
  Call(Host& host, std::string_view name, const Payload& payload, std::string_view window = {})
      : host_(host), name_(name), payload_(payload), window_(window) {}

  std::string_view name() const { return name_; }
  std::string_view window() const { return window_; }  // the label of the sending window
  Host& host() { return host_; }

  // The engine state, or null with the "state not managed" refusal recorded.
  std::shared_ptr<OstraneCore> state() {
    auto core = host_.state();
    if (!core) {
      reject("state not managed for field `state` on command `" + std::string(name_) +
             "`. You must call `.manage()` before using this command");
    }
    return core;
  }

  // A required argument; none with the refusal recorded when it is missing or misshapen.
  template <class F>
  auto arg(std::string_view key, F reader) -> std::optional<typename std::invoke_result_t<F, const json::Value&>::value_type> {
    const json::Value* v = nullptr;
    if (!lookup(key, v)) return std::nullopt;
    if (!v) {
      reject_arg(key, "command " + std::string(name_) + " missing required key " + std::string(key));
      return std::nullopt;
    }
    return read(key, *v, reader);
  }

  // An optional argument: absent and null both read as none and never fail.
  template <class F>
  auto opt_arg(std::string_view key, F reader)
      -> std::optional<std::optional<typename std::invoke_result_t<F, const json::Value&>::value_type>> {
    using T = typename std::invoke_result_t<F, const json::Value&>::value_type;
    const json::Value* v = nullptr;
    if (!lookup(key, v)) return std::nullopt;
    if (!v || v->is_null()) return std::optional<std::optional<T>>(std::optional<T>());
    auto value = read(key, *v, reader);
    if (!value) return std::nullopt;
    return std::optional<std::optional<T>>(std::move(value));
  }

  // The recorded refusal as the reply.
  Reply rejected() const { return Reply{false, json_string(rejection_.value_or(""))}; }

 private:
  // False with the bytes refusal recorded for a raw payload; otherwise v is the member or null.
  bool lookup(std::string_view key, const json::Value*& v) {
    if (payload_.bytes) {
      reject_arg(key, "command " + std::string(name_) + " expected a value for key " + std::string(key) +
                          " but the IPC call used a bytes payload");
      return false;
    }
    v = payload_.value.is_object() ? payload_.value.find(key) : nullptr;
    return true;
  }

  template <class F>
  auto read(std::string_view key, const json::Value& v, F reader)
      -> std::optional<typename std::invoke_result_t<F, const json::Value&>::value_type> {
    auto r = reader(v);
    if (!r) {
      reject_arg(key, r.error().detail());
      return std::nullopt;
    }
    return std::move(r).value();
  }

  void reject_arg(std::string_view key, const std::string& reason) {
    reject("invalid args `" + std::string(key) + "` for command `" + std::string(name_) + "`: " + reason);
  }
  void reject(std::string text) {
    if (!rejection_) rejection_ = std::move(text);
  }

  Host& host_;
  std::string_view name_;
  const Payload& payload_;
  std::string_view window_;
  std::optional<std::string> rejection_;
};

// Replies for results.
inline Reply reply_json(std::string json_text) { return Reply{true, std::move(json_text)}; }
inline Reply reply_null() { return Reply{true, "null"}; }
inline Reply reply_error(Error error) { return Reply{false, CommandError{std::move(error)}.to_json()}; }

// Serialises a successful result with `write(out, value)`, or rejects with its error.
template <class T, class W>
Reply answer(Result<T> result, W write) {
  if (!result) return reply_error(std::move(result).error());
  std::string out;
  write(out, result.value());
  return reply_json(std::move(out));
}
inline Reply answer_void(Result<void> result) {
  if (!result) return reply_error(std::move(result).error());
  return reply_null();
}

// Writers for plain results.
void write_value(std::string& out, bool v);
void write_value(std::string& out, std::uint32_t v);
void write_value(std::string& out, const std::string& v);
template <class T>
void write_value(std::string& out, const std::optional<T>& v) {
  if (v) write_value(out, *v); else out += "null";
}

}  // namespace ostrane::commands
