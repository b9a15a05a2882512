#pragma once
// The error every command, reader and job of the engine returns. Plain
// values: they cross to and from job threads and drop without side effects.

#include "libs/doc/ids.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace marblewick_engine {

class EngineError {
 public:
  // In this order; the values are stable.
  enum Kind : std::uint8_t {
    UnknownCommand,        // "unknown command `{id}`"
    Unavailable,           // "command `{id}` is not available right now: {text}"
    InvalidParams,         // "invalid parameters for `{id}`: {text}"
    NoDocument,            // "no active document"
    NoSuchLayer,           // "no such layer LayerId({layer})"
    NoSuchLayerExplained,  // "no such layer {layer}; {text}"
    Message,               // text as it stands
    Cancelled,             // "cancelled"
  };

  static EngineError unknown_command(std::string id) {
    return EngineError(UnknownCommand, std::move(id), {});
  }
  static EngineError unavailable(std::string id, std::string reason) {
    return EngineError(Unavailable, std::move(id), std::move(reason));
  }
  static EngineError invalid_params(std::string id, std::string message) {
    return EngineError(InvalidParams, std::move(id), std::move(message));
  }
  static EngineError no_document() { return EngineError(NoDocument, {}, {}); }
  static EngineError no_such_layer(marblewick_doc::LayerId layer) {
    EngineError e(NoSuchLayer, {}, {});
    e.layer_ = layer.value;
    return e;
  }
  static EngineError no_such_layer_explained(std::uint64_t layer, std::string explanation) {
    EngineError e(NoSuchLayerExplained, {}, std::move(explanation));
    e.layer_ = layer;
    return e;
  }
  static EngineError message(std::string text) { return EngineError(Message, {}, std::move(text)); }
  static EngineError cancelled() { return EngineError(Cancelled, {}, {}); }

  Kind kind() const noexcept { return kind_; }
  // The command id of UnknownCommand, Unavailable and InvalidParams.
  const std::string& command() const noexcept { return command_; }
  // The reason, message or explanation; empty for the forms without one.
  const std::string& detail() const noexcept { return detail_; }
  // The layer of NoSuchLayer and NoSuchLayerExplained; 0 otherwise.
  std::uint64_t layer() const noexcept { return layer_; }

  // What the interface shows.
  std::string text() const;

  bool operator==(const EngineError&) const = default;

 private:
  EngineError(Kind kind, std::string command, std::string detail)
      : kind_(kind), command_(std::move(command)), detail_(std::move(detail)) {}

  Kind kind_;
  std::string command_;
  std::string detail_;
  std::uint64_t layer_ = 0;
};

}  // namespace marblewick_engine
