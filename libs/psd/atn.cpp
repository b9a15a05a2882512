#include "libs/psd/atn.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "libs/base/utf8.hpp"

namespace marblewick_psd::atn {

using error::Limit;
using error::PsdError;

namespace {

constexpr std::array<std::uint8_t, 4> kText{'T', 'E', 'X', 'T'};
constexpr std::array<std::uint8_t, 4> kLong{'l', 'o', 'n', 'g'};

PsdResult<bool> flag(io::Reader& r) {
  auto b = r.u8();
  if (!b) return std::unexpected(b.error());
  return *b != 0;
}

// The text quoted with escapes, as a debug form shows it.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

PsdResult<AtnItem> read_step(io::Reader& r) {
  AtnItem item;
  for (bool* f : {&item.expanded, &item.enabled, &item.with_dialog}) {
    auto v = flag(r);
    if (!v) return std::unexpected(v.error());
    *f = *v;
  }
  auto options = r.u8();
  if (!options) return std::unexpected(options.error());
  item.dialog_options = *options;
  auto kind = r.array();
  if (!kind) return std::unexpected(kind.error());
  if (*kind == kText) {
    auto id = read_ascii(r);
    if (!id) return std::unexpected(id.error());
    item.event.value = AtnEvent::Text{std::move(*id)};
  } else if (*kind == kLong) {
    auto code = r.array();
    if (!code) return std::unexpected(code.error());
    item.event.value = AtnEvent::Code{*code};
  } else {
    return std::unexpected(PsdError::invalid(fmt::format(
        "unknown event kind {}", quoted(marblewick_base::to_valid_utf8(*kind)))));
  }
  auto legacy = read_ascii(r);
  if (!legacy) return std::unexpected(legacy.error());
  item.legacy_name = std::move(*legacy);
  auto has_descriptor = r.i32();
  if (!has_descriptor) return std::unexpected(has_descriptor.error());
  if (*has_descriptor == -1) {
    auto d = descriptor::read_descriptor(r, 0);
    if (!d) return std::unexpected(d.error());
    item.descriptor = std::move(*d);
  } else if (*has_descriptor != 0) {
    return std::unexpected(
        PsdError::invalid(fmt::format("bad descriptor flag {}", *has_descriptor)));
  }
  return item;
}

PsdResult<AtnAction> read_action(io::Reader& r) {
  AtnAction a;
  auto index = r.u16();
  if (!index) return std::unexpected(index.error());
  a.index = *index;
  auto shift = flag(r);
  if (!shift) return std::unexpected(shift.error());
  a.shift_key = *shift;
  auto command = flag(r);
  if (!command) return std::unexpected(command.error());
  a.command_key = *command;
  auto color = r.u16();
  if (!color) return std::unexpected(color.error());
  a.color_index = *color;
  auto name = io::read_unicode_units(r);
  if (!name) return std::unexpected(name.error());
  a.name = std::move(*name);
  auto expanded = flag(r);
  if (!expanded) return std::unexpected(expanded.error());
  a.expanded = *expanded;
  auto count = r.u32();
  if (!count) return std::unexpected(count.error());
  if (auto ok = r.require_items(*count, MIN_STEP_BYTES); !ok) return std::unexpected(ok.error());
  if (*count > MAX_STEPS) return std::unexpected(PsdError::limit(Limit::TooManyStepsInAction));
  a.steps.reserve(std::min<std::size_t>(*count, RESERVED_STEPS));
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto step = read_step(r);
    if (!step) return std::unexpected(step.error());
    a.steps.push_back(std::move(*step));
  }
  return a;
}

void put_units(io::Bytes& out, std::span<const std::uint16_t> units) {
  io::put_u32(out, static_cast<std::uint32_t>(units.size()));
  for (const std::uint16_t u : units) io::put_u16(out, u);
}

PsdResult<void> put_ascii(io::Bytes& out, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(PsdError::limit(Limit::ActionNameTooLong));
  io::put_u32(out, static_cast<std::uint32_t>(bytes.size()));
  io::put_bytes(out, bytes);
  return {};
}

bool blank(std::string_view text) { return marblewick_base::trim_white_space(text).empty(); }

}  // namespace

std::string AtnEvent::id() const {
  if (const auto* c = std::get_if<Code>(&value)) return marblewick_base::to_valid_utf8(c->code);
  return marblewick_base::to_valid_utf8(std::get<Text>(value).bytes);
}

std::string AtnItem::label() const {
  if (descriptor) {
    std::string name = descriptor->name.to_string_lossy();
    if (!blank(name)) return name;
  }
  std::string legacy = io::decode_legacy_name(legacy_name);
  if (!blank(legacy)) return legacy;
  return event.id();
}

PsdResult<std::vector<std::uint8_t>> read_ascii(io::Reader& r) {
  auto len = r.u32();
  if (!len) return std::unexpected(len.error());
  auto bytes = r.bytes_u64(*len);
  if (!bytes) return std::unexpected(bytes.error());
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

PsdResult<AtnFile> parse(std::span<const std::uint8_t> bytes) {
  io::Reader r(bytes);
  auto version = r.u32();
  if (!version) return std::unexpected(version.error());
  if (*version != ATN_VERSION)
    return std::unexpected(PsdError::unsupported(
        fmt::format("actions file version {} (only version 16 is supported)", *version)));
  AtnFile file;
  auto name = io::read_unicode_units(r);
  if (!name) return std::unexpected(name.error());
  file.name = std::move(*name);
  auto expanded = flag(r);
  if (!expanded) return std::unexpected(expanded.error());
  file.expanded = *expanded;
  auto count = r.u32();
  if (!count) return std::unexpected(count.error());
  if (auto ok = r.require_items(*count, MIN_ACTION_BYTES); !ok) return std::unexpected(ok.error());
  if (*count > MAX_ACTIONS) return std::unexpected(PsdError::limit(Limit::TooManyActionsInSet));
  file.actions.reserve(std::min<std::size_t>(*count, RESERVED_ACTIONS));
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto action = read_action(r);
    if (!action) return std::unexpected(action.error());
    file.actions.push_back(std::move(*action));
  }
  if (!r.at_end()) file.notes.push_back(fmt::format("{} trailing bytes ignored", r.remaining()));
  return file;
}

PsdResult<io::Bytes> write(const AtnFile& file) {
  constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max();
  io::Bytes out;
  io::put_u32(out, ATN_VERSION);
  put_units(out, file.name);
  io::put_u8(out, file.expanded ? 1 : 0);
  if (file.actions.size() > kMaxCount) return std::unexpected(PsdError::limit(Limit::TooManyActions));
  io::put_u32(out, static_cast<std::uint32_t>(file.actions.size()));
  for (const AtnAction& a : file.actions) {
    io::put_u16(out, a.index);
    io::put_u8(out, a.shift_key ? 1 : 0);
    io::put_u8(out, a.command_key ? 1 : 0);
    io::put_u16(out, a.color_index);
    put_units(out, a.name);
    io::put_u8(out, a.expanded ? 1 : 0);
    if (a.steps.size() > kMaxCount) return std::unexpected(PsdError::limit(Limit::TooManySteps));
    io::put_u32(out, static_cast<std::uint32_t>(a.steps.size()));
    for (const AtnItem& s : a.steps) {
      io::put_u8(out, s.expanded ? 1 : 0);
      io::put_u8(out, s.enabled ? 1 : 0);
      io::put_u8(out, s.with_dialog ? 1 : 0);
      io::put_u8(out, s.dialog_options);
      if (const auto* c = std::get_if<AtnEvent::Code>(&s.event.value)) {
        io::put_bytes(out, kLong);
        io::put_bytes(out, c->code);
      } else {
        io::put_bytes(out, kText);
        if (auto ok = put_ascii(out, std::get<AtnEvent::Text>(s.event.value).bytes); !ok)
          return std::unexpected(ok.error());
      }
      if (auto ok = put_ascii(out, s.legacy_name); !ok) return std::unexpected(ok.error());
      if (s.descriptor) {
        io::put_i32(out, -1);
        s.descriptor->write(out);
      } else {
        io::put_i32(out, 0);
      }
    }
  }
  return out;
}

}  // namespace marblewick_psd::atn
