#include "libs/psd/abr.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "libs/base/utf8.hpp"

namespace marblewick_psd::abr {

using descriptor::Descriptor;
using descriptor::Value;
using error::Limit;
using error::PsdError;

namespace {

constexpr std::array<std::uint8_t, 4> kSectionSig{'8', 'B', 'I', 'M'};

bool sig_at(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  return bytes.size() >= 4 && at <= bytes.size() - 4 &&
         std::equal(kSectionSig.begin(), kSectionSig.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

std::uint64_t tip_skip(std::uint16_t subversion) { return subversion == 1 ? 10 : 264; }

// A folder name as kept: trimmed of white space at both ends, cut to 255
// characters, "Group" when nothing is left.
std::string folder_name(const Value* value) {
  const auto* text = value == nullptr ? nullptr : value->as<Value::Text>();
  if (text == nullptr) return "Group";
  const std::string whole = text->text.to_string_lossy();
  const std::string_view name = marblewick_base::trim_white_space(whole);
  if (name.empty()) return "Group";
  std::size_t end = 0;
  for (std::size_t chars = 0; end < name.size() && chars < MAX_FOLDER_NAME_CHARS; ++chars)
    (void)marblewick_base::next_code_point_lossy(name, end);
  return std::string(name.substr(0, end));
}

class Walker {
 public:
  Walker(AbrFile& file, AbrBudgets& budgets) : file_(file), budgets_(budgets) {}

  PsdResult<void> legacy(io::Reader& r);
  PsdResult<void> sections(io::Reader& r);

 private:
  PsdResult<LegacyBrush> legacy_brush(io::Reader& data, std::uint16_t type);
  PsdResult<void> samp(io::Reader data);
  void desc(io::Reader data);
  void patt(std::span<const std::uint8_t> data);
  void phry(io::Reader data);

  template <class... Args>
  void warn(fmt::format_string<Args...> f, Args&&... args) {
    file_.warnings.push_back(fmt::format(f, std::forward<Args>(args)...));
  }

  AbrFile& file_;
  AbrBudgets& budgets_;
};

PsdResult<LegacyBrush> Walker::legacy_brush(io::Reader& data, std::uint16_t type) {
  LegacyBrush brush;
  if (auto ok = data.skip(4); !ok) return std::unexpected(ok.error());
  auto spacing = data.u16();
  if (!spacing) return std::unexpected(spacing.error());
  brush.spacing = *spacing;
  if (type == 1) {
    ComputedTip tip;
    for (std::uint16_t* field : {&tip.diameter, &tip.roundness, &tip.angle, &tip.hardness}) {
      auto v = data.u16();
      if (!v) return std::unexpected(v.error());
      *field = *v;
    }
    brush.tip = tip;
    brush.anti_alias = true;
    return brush;
  }
  if (file_.version == 2) {
    auto count = data.u32();
    if (!count) return std::unexpected(count.error());
    if (*count > MAX_LEGACY_NAME_UNITS) return std::unexpected(PsdError::limit(Limit::AbrNameLength));
    descriptor::UnicodeString name;
    name.units.reserve(*count);
    if (auto ok = data.require_items(*count, 2); !ok) return std::unexpected(ok.error());
    for (std::uint32_t i = 0; i < *count; ++i) name.units.push_back(*data.u16());
    brush.name = name.to_string_lossy();
  }
  auto anti_alias = data.u8();
  if (!anti_alias) return std::unexpected(anti_alias.error());
  brush.anti_alias = *anti_alias != 0;
  if (auto ok = data.skip(8); !ok) return std::unexpected(ok.error());
  auto sample = read_sample_body(data, "", budgets_.total);
  if (!sample) return std::unexpected(sample.error());
  brush.tip = std::move(*sample);
  return brush;
}

PsdResult<void> Walker::legacy(io::Reader& r) {
  auto count = r.u16();
  if (!count) return std::unexpected(count.error());
  for (std::uint32_t n = 1; n <= *count; ++n) {
    if (r.at_end()) {
      warn("file ends after {} of {} brushes", n - 1, *count);
      break;
    }
    auto type = r.u16();
    if (!type) return std::unexpected(type.error());
    auto len = r.u32();
    if (!len) return std::unexpected(len.error());
    if (*len > r.remaining()) {
      warn("brush {}: truncated", n);
      break;
    }
    io::Reader data = *r.sub(*len);
    if (*type != 1 && *type != 2) {
      warn("brush {}: unknown brush type {} skipped", n, *type);
      continue;
    }
    auto brush = legacy_brush(data, *type);
    if (!brush) {
      if (is_fatal(brush.error())) return std::unexpected(brush.error());
      warn("brush {}: {}; skipped", n, brush.error().message());
      continue;
    }
    file_.brushes.push_back(std::move(*brush));
  }
  return {};
}

PsdResult<void> Walker::samp(io::Reader data) {
  if (data.remaining() < 4) return {};
  const std::uint64_t skip = tip_skip(file_.subversion);
  while (data.remaining() > 3) {
    const std::size_t k = file_.samples.size() + 1;
    if (file_.samples.size() >= MAX_TIPS) {
      warn("too many sampled tips; the rest were skipped");
      break;
    }
    const std::uint32_t len = *data.u32();
    if (len == 0) break;
    const std::uint64_t padded =
        std::min<std::uint64_t>(std::uint64_t{len} + io::padding_for(len, 4), data.remaining());
    if (padded < len) {
      warn("sampled tip {}: truncated", k);
      break;
    }
    io::Reader record = *data.sub(padded);
    auto tip = [&]() -> PsdResult<AbrSample> {
      auto id_len = record.u8();
      if (!id_len) return std::unexpected(id_len.error());
      auto id = record.bytes_u64(*id_len);
      if (!id) return std::unexpected(id.error());
      if (auto ok = record.skip(skip); !ok) return std::unexpected(ok.error());
      return read_sample_body(record, marblewick_base::to_valid_utf8(*id), budgets_.total);
    }();
    if (!tip) {
      if (is_fatal(tip.error())) return std::unexpected(tip.error());
      warn("sampled tip {}: {}; skipped", k, tip.error().message());
      continue;
    }
    file_.samples.push_back(std::move(*tip));
  }
  return {};
}

void Walker::desc(io::Reader data) {
  auto vd = descriptor::VersionedDescriptor::read(data);
  if (!vd) {
    warn("brush settings (desc) unreadable: {}", vd.error().message());
    return;
  }
  const Value* brsh = vd->descriptor.get("Brsh");
  const auto* list = brsh == nullptr ? nullptr : brsh->as<Value::List>();
  if (list == nullptr) {
    warn("brush settings (desc) hold no brush list");
    return;
  }
  const std::size_t n = std::min(list->values.size(), MAX_BRUSH_LIST_ENTRIES);
  for (std::size_t i = 0; i < n; ++i)
    if (const auto* obj = list->values[i].as<Value::Object>())
      file_.descriptors.push_back(obj->descriptor);
}

void Walker::patt(std::span<const std::uint8_t> data) {
  // Patterns draw on the file's sample budget as well as their own.
  patterns::PatternBudgets pb{std::min(budgets_.total, budgets_.pattern_decoded),
                              std::min(budgets_.total, budgets_.pattern_padded)};
  const patterns::PatternBudgets before = pb;
  auto read = patterns::parse_pattern_block_with(data, pb);
  const std::uint64_t decoded = before.decoded - pb.decoded;
  budgets_.total -= decoded;
  budgets_.pattern_decoded -= decoded;
  budgets_.pattern_padded -= before.padded - pb.padded;
  if (!read) {
    warn("embedded patterns unreadable: {}", read.error().message());
    return;
  }
  for (auto& p : *read) file_.patterns.push_back(std::move(p));
}

void Walker::phry(io::Reader data) {
  auto vd = descriptor::VersionedDescriptor::read(data);
  if (!vd) {
    warn("brush folders (phry) unreadable: {}; brushes imported without folders",
         vd.error().message());
    return;
  }
  const Value* hierarchy = vd->descriptor.get("hierarchy");
  const auto* list = hierarchy == nullptr ? nullptr : hierarchy->as<Value::List>();
  if (list == nullptr) {
    warn("brush folders (phry) hold no hierarchy; brushes imported without folders");
    return;
  }
  const std::size_t held = file_.descriptors.size();
  std::vector<std::string> open;
  std::size_t merged = 0;
  std::size_t listed = 0;
  auto paths = descriptor::vec_for_count<std::vector<std::string>>(std::min(held, MAX_TIPS));
  std::uint64_t cost = 0;
  bool too_large = false;
  bool deep = false;
  bool stray_end = false;
  for (const Value& entry : list->values) {
    const auto* obj = entry.as<Value::Object>();
    if (obj == nullptr) continue;
    const Descriptor& d = obj->descriptor;
    if (d.class_id.matches("Grup")) {
      if (open.size() == MAX_FOLDER_DEPTH) {
        ++merged;
        deep = true;
      } else {
        open.push_back(folder_name(d.get("Nm  ")));
      }
    } else if (d.class_id.matches("preset")) {
      ++listed;
      if (paths.size() >= held) continue;
      std::uint64_t path_cost = 0;
      for (const auto& name : open) path_cost += name.size() + FOLDER_NAME_OVERHEAD;
      if (!too_large && cost + path_cost <= MAX_FOLDER_PATH_BYTES) {
        paths.push_back(open);
        cost += path_cost;
      } else {
        paths.emplace_back();
        too_large = true;
      }
    } else if (d.class_id.matches("groupEnd")) {
      if (merged > 0) {
        --merged;
      } else if (!open.empty()) {
        open.pop_back();
      } else {
        stray_end = true;
      }
    }
  }
  if (stray_end) warn("brush folders (phry): a folder end without a folder was ignored");
  if (deep)
    warn("brush folders nested deeper than {} levels were merged into their parent",
         MAX_FOLDER_DEPTH);
  if (too_large)
    warn("brush folders (phry) too large; the remaining brushes were imported at the top level");
  if (listed != held) {
    warn("brush folders (phry) list {} brushes but the file holds {}; {}", listed, held,
         listed > held ? "the extra entries were ignored"
                       : "the rest were imported at the top level");
    paths.resize(held);
  }
  if (std::ranges::any_of(paths, [](const auto& p) { return !p.empty(); }))
    file_.folders = std::move(paths);
}

PsdResult<void> Walker::sections(io::Reader& r) {
  auto subversion = r.u16();
  if (!subversion) return std::unexpected(subversion.error());
  if (*subversion != 1 && *subversion != 2)
    return std::unexpected(
        PsdError::unsupported(fmt::format("brush file subversion {}", *subversion)));
  file_.subversion = *subversion;
  std::optional<io::Reader> last_phry;
  while (r.remaining() >= 12) {
    const std::uint64_t at = r.pos();
    if (*r.array() != kSectionSig) {
      warn("unexpected data at offset {} ignored", at);
      break;
    }
    const auto key_bytes = *r.array();
    const std::string key = marblewick_base::to_valid_utf8(key_bytes);
    const std::uint32_t len = *r.u32();
    std::uint64_t take = len;
    if (take > r.remaining()) {
      warn("section {} truncated", key);
      take = r.remaining();
    }
    io::Reader data = *r.sub(take);
    // Writers disagree on padding: keep the end of the data when a section
    // starts there, else skip the padding when one starts after it.
    if (take == len && len % 4 != 0) {
      const auto rest = r.rest();
      if (!sig_at(rest, 0) && sig_at(rest, io::padding_for(len, 4)))
        (void)r.skip(io::padding_for(len, 4));
    }
    if (key == "samp") {
      if (auto ok = samp(data); !ok) return ok;
    } else if (key == "desc") {
      desc(data);
    } else if (key == "patt") {
      patt(data.rest());
    } else if (key == "phry") {
      last_phry = data;
    } else if (key != "lPdc") {
      warn("section {} ignored", key);
    }
  }
  if (last_phry) phry(*last_phry);
  return {};
}

}  // namespace

std::vector<float> AbrSample::to_unit() const {
  std::vector<float> out;
  if (depth == 16) {
    out.reserve(data.size() / 2);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
      out.push_back(static_cast<float>((data[i] << 8) | data[i + 1]) / 65535.0f);
  } else {
    out.reserve(data.size());
    for (const std::uint8_t b : data) out.push_back(static_cast<float>(b) / 255.0f);
  }
  return out;
}

bool is_fatal(const PsdError& e) noexcept {
  return e.limit_id() == Limit::AbrSamplesTotalBytes;
}

PsdResult<AbrSample> read_sample_body(io::Reader& r, std::string id, std::uint64_t& budget) {
  std::int32_t b[4];
  for (auto& v : b) {
    auto n = r.i32();
    if (!n) return std::unexpected(n.error());
    v = *n;
  }
  const std::int64_t width = std::int64_t{b[3]} - b[1];
  const std::int64_t height = std::int64_t{b[2]} - b[0];
  if (width <= 0 || height <= 0)
    return std::unexpected(
        PsdError::invalid(fmt::format("brush sample bounds {}\u00d7{}", width, height)));
  if (width > MAX_EDGE || height > MAX_EDGE)
    return std::unexpected(PsdError::limit(Limit::BrushSampleLargerThanMaxEdge));
  auto depth = r.u16();
  if (!depth) return std::unexpected(depth.error());
  if (*depth != 8 && *depth != 16)
    return std::unexpected(PsdError::invalid(fmt::format("brush sample depth {}", *depth)));
  auto method = r.u8();
  if (!method) return std::unexpected(method.error());
  if (*method > 1)
    return std::unexpected(
        PsdError::unsupported(fmt::format("brush sample compression {}", *method)));
  const compression::PlaneLayout layout{1, static_cast<std::uint64_t>(width),
                                        static_cast<std::uint64_t>(height), *depth, false};
  auto size = layout.decoded_len(std::numeric_limits<std::uint64_t>::max());
  if (!size) return std::unexpected(size.error());
  if (*size > budget) return std::unexpected(PsdError::limit(Limit::AbrSamplesTotalBytes));
  budget -= *size;
  const auto stored = *r.bytes_u64(r.remaining());
  auto data = compression::decode_planes(compression::Compression::from_code(*method), stored,
                                         layout);
  if (!data) return std::unexpected(data.error());
  return AbrSample{std::move(id), std::move(*data), static_cast<std::uint32_t>(width),
                   static_cast<std::uint32_t>(height), *depth};
}

PsdResult<AbrFile> parse(std::span<const std::uint8_t> bytes, AbrBudgets budgets) {
  io::Reader r(bytes);
  auto version = r.u16();
  if (!version) return std::unexpected(version.error());
  AbrFile file;
  file.version = *version;
  Walker walker(file, budgets);
  if (*version == 1 || *version == 2) {
    if (auto ok = walker.legacy(r); !ok) return std::unexpected(ok.error());
  } else if (*version >= 6 && *version <= 10) {
    if (auto ok = walker.sections(r); !ok) return std::unexpected(ok.error());
  } else {
    return std::unexpected(PsdError::unsupported(fmt::format("brush file version {}", *version)));
  }
  if (file.brushes.empty() && file.samples.empty() && file.descriptors.empty())
    return std::unexpected(PsdError::invalid(fmt::format(
        "the brush file holds no readable brushes{}",
        file.warnings.empty() ? std::string() : fmt::format(" ({})", file.warnings.front()))));
  return file;
}

}  // namespace marblewick_psd::abr
