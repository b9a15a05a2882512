#include "libs/affinity/stream.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "libs/affinity/bytes.hpp"
#include "libs/base/memory.hpp"
#include "libs/base/num_cast.hpp"
#include "libs/base/utf8.hpp"

namespace marblewick_affinity::stream {

Object::Object(Tag class_tag, std::uint8_t origin, std::vector<Tag> chain, std::vector<Field> fields)
    : class_(class_tag), origin_(origin), chain_(std::move(chain)), fields_(std::move(fields)) {
  index();
}

void Object::set_fields(std::vector<Field> fields) {
  fields_ = std::move(fields);
  index();
}

void Object::index() {
  index_.clear();
  for (std::uint32_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].tag != 0) index_.emplace_back(fields_[i].tag, i);
  }
  // Stable: among equal tags the first field stays first.
  std::stable_sort(index_.begin(), index_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  index_.erase(std::unique(index_.begin(), index_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               index_.end());
  index_.shrink_to_fit();
}

const Value* Object::get(Tag tag) const {
  if (tag == 0) return nullptr;
  auto it = std::lower_bound(index_.begin(), index_.end(), tag, [](const auto& e, Tag t) { return e.first < t; });
  if (it == index_.end() || it->first != tag) return nullptr;
  return &fields_[it->second].value;
}

void* Arena::allocate(std::size_t bytes) {
  const std::size_t words = (bytes + 7) / 8;
  if (words == 0) return next_;
  if (words > left_) {
    constexpr std::size_t kBlockWords = 8192;
    const std::size_t n = std::max(words, kBlockWords);
    blocks_.push_back(std::make_unique_for_overwrite<std::uint64_t[]>(n));
    next_ = blocks_.back().get();
    left_ = n;
  }
  void* out = next_;
  next_ += words;
  left_ -= words;
  return out;
}

const Object* Stream::object(std::uint32_t index) const {
  return index < objects_.size() ? &objects_[index] : nullptr;
}

const Value* Stream::get(std::uint32_t index, const char (&name)[5]) const {
  const Object* o = object(index);
  return o ? o->get(tag(name)) : nullptr;
}

std::optional<double> Stream::f64(std::uint32_t index, const char (&name)[5]) const {
  const Value* v = get(index, name);
  if (!v) return std::nullopt;
  auto f = v->as_float();
  if (!f || !std::isfinite(*f)) return std::nullopt;
  return f;
}

std::optional<std::uint32_t> Stream::obj(std::uint32_t index, const char (&name)[5]) const {
  const Value* v = get(index, name);
  return v ? v->ref() : std::nullopt;
}

std::optional<bool> Stream::boolean(std::uint32_t index, const char (&name)[5]) const {
  const Value* v = get(index, name);
  return v ? v->as_bool() : std::nullopt;
}

std::vector<std::uint32_t> Stream::objs(std::uint32_t index, const char (&name)[5]) const {
  std::vector<std::uint32_t> out;
  const Value* v = get(index, name);
  if (!v) return out;
  auto list = v->as_array();
  if (!list) return out;
  for (const Value& e : *list) {
    if (auto r = e.ref()) out.push_back(*r);
  }
  return out;
}

#define AF_TRY(var, expr)                                          \
  auto var##_result = (expr);                                      \
  if (!var##_result) return std::unexpected(var##_result.error()); \
  auto var = std::move(*var##_result)

namespace {

constexpr Error kTruncated = bytes::kTruncated;
constexpr Error kLongArray = Error::damaged("array longer than its data");
constexpr Error kMarker = Error::damaged("object marker");
constexpr Error kTooManyValues = Error::limit("too many values in the document stream");
constexpr Error kNoMemory = Error::limit("not enough memory for the document stream");

// The least bytes one array element of `code` takes (code 44 aside).
std::uint64_t least_size(std::uint8_t code) {
  static constexpr std::uint8_t kFixed[] = {0, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8};
  if (code >= 1 && code <= 10) return kFixed[code];
  if (code >= 21 && code <= 25) return 4u * (code - 19);
  if (code >= 31 && code <= 35) return 4u * (code - 29);
  if (code >= 36 && code <= 40) return 8u * (code - 34);
  if (code == 42) return 2;
  if (code == 43 || code == 46 || code == 47 || code == 52) return 4;
  if (code >= 53 && code <= 116) return code - 52u;
  return 1;
}

}  // namespace

class Parser {
 public:
  explicit Parser(std::span<const std::byte> bytes) : bytes_(bytes) {}

  std::expected<Stream, Error> run();

 private:
  std::expected<std::span<const std::byte>, Error> take(std::uint64_t n) {
    auto r = bytes::range(bytes_, pos_, n);
    if (r) pos_ += n;
    return r;
  }
  template <class T>
  std::expected<T, Error> num() {
    AF_TRY(b, take(sizeof(T)));
    return bytes::le<T>(b);
  }
  std::uint64_t left() const { return bytes_.size() - pos_; }

  // Small reads for the recursive functions below, which keep lean frames
  // (bodies nest 384 deep on 2 MiB stacks, also under sanitizers): a
  // failure is stored in `error_` and the read gives false.
  bool read_u8(std::uint8_t& out);
  bool read_u32(std::uint32_t& out);
  bool skip(std::uint64_t n);
  std::expected<Value, Error> failed() { return std::unexpected(*error_); }

  std::expected<std::uint32_t, Error> push(Object object);
  // Recursive: bodies and the values that hold bodies.
  std::expected<std::vector<Field>, Error> fields(bool tagged, Tag context);
  std::expected<Value, Error> value(std::uint8_t type, Tag context);
  std::expected<Value, Error> element(std::uint8_t code, Tag context, bool in_array, Tag inline_class);
  std::expected<Value, Error> untagged(Tag context);
  std::expected<Value, Error> definition();
  std::expected<Value, Error> inline_object(Tag class_tag);
  std::expected<Value, Error> array(std::uint8_t code, Tag context);
  // Not recursive, kept out of the recursive frames.
  [[gnu::noinline]] std::expected<Value, Error> scalar(std::uint8_t code);
  [[gnu::noinline]] std::expected<Value, Error> plain_element(std::uint8_t code, std::uint16_t second,
                                                              std::span<const std::byte> bitmap,
                                                              std::uint64_t length, std::uint32_t i);
  // The non-recursive steps of a definition and a body.
  [[gnu::noinline]] std::expected<std::uint32_t, Error> begin_definition(std::uint32_t id);
  [[gnu::noinline]] void finish_definition(std::uint32_t index, std::vector<Tag>& chain, std::vector<Field>& all);
  [[gnu::noinline]] static void append(std::vector<Field>& to, std::vector<Field>& from);
  [[gnu::noinline]] std::expected<Value, Error> lookup(std::uint32_t id);
  [[gnu::noinline]] std::expected<Value, Error> made(Tag class_tag, std::uint8_t origin,
                                                     std::expected<std::vector<Field>, Error>& list);
  [[gnu::noinline]] static bool add_field(std::vector<Field>& list, Tag tag, const Value& value);
  struct ArrayHead {
    std::uint32_t n = 0;
    std::uint64_t length = 0;  // code 44: the element length
    std::uint16_t second = 0;  // code 42
    Tag inline_class = 0;      // code 50
    std::span<const std::byte> bitmap;  // code 41
    Value* list = nullptr;
  };
  [[gnu::noinline]] std::expected<ArrayHead, Error> array_head(std::uint8_t code);
  std::expected<Value, Error> floats(std::uint32_t n, bool wide);
  std::expected<Value, Error> text(Value::Type type, std::uint32_t length);
  // Room for n packed values of `bytes` each, counted and reserved.
  std::expected<void*, Error> vec(std::uint64_t n, std::size_t bytes);

  std::span<const std::byte> bytes_;
  std::uint64_t pos_ = 0;
  Stream out_;
  std::unordered_map<std::uint32_t, std::uint32_t> ids_;
  std::uint32_t depth_ = 0;
  std::uint64_t values_ = 0;
  std::optional<Error> error_;
};

bool Parser::read_u8(std::uint8_t& out) {
  auto r = num<std::uint8_t>();
  if (!r) return error_ = r.error(), false;
  out = *r;
  return true;
}

bool Parser::read_u32(std::uint32_t& out) {
  auto r = num<std::uint32_t>();
  if (!r) return error_ = r.error(), false;
  out = *r;
  return true;
}

bool Parser::skip(std::uint64_t n) {
  auto r = take(n);
  if (!r) return error_ = r.error(), false;
  return true;
}

std::expected<std::uint32_t, Error> Parser::push(Object object) {
  if (out_.objects_.size() >= kMaxObjects) return std::unexpected(Error::limit("too many objects"));
  try {
    out_.objects_.push_back(std::move(object));
  } catch (const std::bad_alloc&) {
    return std::unexpected(kNoMemory);
  }
  return std::uint32_t(out_.objects_.size() - 1);
}

std::expected<void*, Error> Parser::vec(std::uint64_t n, std::size_t bytes) {
  if (n > kMaxValues || values_ + n > kMaxValues) return std::unexpected(kTooManyValues);
  values_ += n;
  if (!marblewick_base::fits_in_memory(n * bytes)) return std::unexpected(kNoMemory);
  try {
    return out_.arena_->allocate(n * bytes);
  } catch (const std::bad_alloc&) {
    return std::unexpected(kNoMemory);
  }
}

std::expected<Value, Error> Parser::floats(std::uint32_t n, bool wide) {
  AF_TRY(raw, take(std::uint64_t(n) * (wide ? 8 : 4)));
  double* list = static_cast<double*>(out_.arena_->allocate(n * sizeof(double)));
  for (std::uint32_t i = 0; i < n; ++i) {
    if (wide) {
      const std::uint64_t bits = bytes::le<std::uint64_t>(raw.subspan(8 * i));
      std::memcpy(&list[i], &bits, 8);
    } else {
      const std::uint32_t bits = bytes::le<std::uint32_t>(raw.subspan(4 * i));
      float f;
      std::memcpy(&f, &bits, 4);
      list[i] = f;
    }
  }
  return Value::make_floats(list, n);
}

std::expected<Value, Error> Parser::text(Value::Type type, std::uint32_t length) {
  AF_TRY(raw, take(length));
  const std::string_view view(reinterpret_cast<const char*>(raw.data()), raw.size());
  if (marblewick_base::is_utf8(view)) return Value::make_chars(type, view.data(), length);
  const std::string fixed = marblewick_base::to_valid_utf8(view);
  if (fixed.size() > 0xFFFFFFFFu) return std::unexpected(kNoMemory);
  char* copy = static_cast<char*>(out_.arena_->allocate(fixed.size()));
  std::memcpy(copy, fixed.data(), fixed.size());
  return Value::make_chars(type, copy, std::uint32_t(fixed.size()));
}

std::expected<std::vector<Field>, Error> Parser::fields(bool tagged, Tag context) {
  if (depth_ == kMaxBodyDepth) return std::unexpected(Error::limit("objects nested too deeply"));
  ++depth_;
  std::vector<Field> list;
  for (;;) {
    if (pos_ >= bytes_.size()) return std::unexpected(kTruncated);
    const std::uint8_t type = std::uint8_t(bytes_[pos_++]);
    const std::uint8_t code = type & 0x7F;
    if (code == 0) break;
    if (values_ >= kMaxValues) return std::unexpected(kTooManyValues);
    ++values_;
    Tag tag = 0;
    if (tagged) {
      AF_TRY(t, num<std::uint32_t>());
      tag = t;
    } else if ((type & 0x80) == 0 && (code == 49 || code == 50)) {
      return std::unexpected(Error::damaged("object without a field tag"));
    }
    auto v = value(type, context);
    if (!v) return std::unexpected(v.error());
    if (!add_field(list, tag, *v)) return std::unexpected(kNoMemory);
  }
  --depth_;
  return list;
}

std::expected<Value, Error> Parser::scalar(std::uint8_t code) {
  switch (code) {
    case 1: { AF_TRY(v, num<std::uint8_t>()); return Value::make_uint(v); }
    case 2: { AF_TRY(v, num<std::uint16_t>()); return Value::make_uint(v); }
    case 3: case 47: case 52: { AF_TRY(v, num<std::uint32_t>()); return Value::make_uint(v); }
    case 4: { AF_TRY(v, num<std::uint64_t>()); return Value::make_uint(v); }
    case 5: { AF_TRY(v, num<std::uint8_t>()); return Value::make_int(std::int8_t(v)); }
    case 6: { AF_TRY(v, num<std::uint16_t>()); return Value::make_int(std::int16_t(v)); }
    case 7: { AF_TRY(v, num<std::uint32_t>()); return Value::make_int(std::int32_t(v)); }
    case 8: { AF_TRY(v, num<std::uint64_t>()); return Value::make_int(std::int64_t(v)); }
    case 9: {
      AF_TRY(v, num<std::uint32_t>());
      float f;
      std::memcpy(&f, &v, 4);
      return Value::make_float(f);
    }
    case 10: {
      AF_TRY(v, num<std::uint64_t>());
      double f;
      std::memcpy(&f, &v, 8);
      return Value::make_float(f);
    }
    case 41: { AF_TRY(v, num<std::uint8_t>()); return Value::make_bool(v != 0); }
    case 42: {
      AF_TRY(first, num<std::uint16_t>());
      AF_TRY(second, num<std::uint16_t>());
      return Value::make_pair({first, second});
    }
    case 43: case 46: { AF_TRY(n, num<std::uint32_t>()); return text(Value::Type::Text, n); }
    case 44: case 45: {
      std::uint64_t n = 0;
      if (code == 44) {
        AF_TRY(m, num<std::uint16_t>());
        n = m;
      } else {
        AF_TRY(m, num<std::uint32_t>());
        n = m;
      }
      AF_TRY(raw, take(n));
      return Value::make_chars(code == 44 ? Value::Type::Bytes : Value::Type::Blob,
                               reinterpret_cast<const char*>(raw.data()), std::uint32_t(n));
    }
    case 51: {
      AF_TRY(skip, take(4));
      (void)skip;
      AF_TRY(n, num<std::uint32_t>());
      return text(Value::Type::EntryName, n);
    }
    case 117: {
      AF_TRY(skip, take(2));
      (void)skip;
      AF_TRY(n, num<std::uint8_t>());
      if (n > 8) return std::unexpected(Error::damaged("flags wider than 64 bits"));
      AF_TRY(raw, take(n));
      std::uint64_t v = 0;
      for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(std::uint8_t(raw[i])) << (8 * i);
      return Value::make_flags(v);
    }
    default: break;
  }
  if (code >= 21 && code <= 25) {
    const std::uint32_t n = code - 19u;
    AF_TRY(raw, take(4u * n));
    auto* list = static_cast<std::int64_t*>(out_.arena_->allocate(n * sizeof(std::int64_t)));
    for (std::uint32_t i = 0; i < n; ++i) list[i] = std::int32_t(bytes::le<std::uint32_t>(raw.subspan(4 * i)));
    return Value::make_ints(list, n);
  }
  if (code >= 31 && code <= 35) return floats(code - 29u, false);
  if (code >= 36 && code <= 40) return floats(code - 34u, true);
  if (code >= 53 && code <= 116) {
    AF_TRY(raw, take(code - 52u));
    return Value::make_chars(Value::Type::Bytes, reinterpret_cast<const char*>(raw.data()), code - 52u);
  }
  return std::unexpected(Error::unsupported("unknown field type in document stream"));
}

std::expected<Value, Error> Parser::value(std::uint8_t type, Tag context) {
  const std::uint8_t code = type & 0x7F;
  if (type & 0x80) return array(code, context);
  return element(code, context, false, 0);
}

// One scalar form; `inline_class` set for the elements of an inline array.
std::expected<Value, Error> Parser::element(std::uint8_t code, Tag context, bool in_array, Tag inline_class) {
  if (code == 48) return untagged(context);
  if (code == 49) return definition();
  if (code != 50) return scalar(code);
  std::uint8_t marker = 0;
  if (!read_u8(marker)) return failed();
  if (marker == 0) return Value::make_ref(std::nullopt);
  if (marker != 1) return std::unexpected(kMarker);
  Tag class_tag = inline_class;
  if (!in_array) {
    if (!read_u32(class_tag) || !skip(2)) return failed();
  }
  return inline_object(class_tag);
}

bool Parser::add_field(std::vector<Field>& list, Tag tag, const Value& value) {
  try {
    list.push_back(Field{tag, value});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::expected<Value, Error> Parser::made(Tag class_tag, std::uint8_t origin,
                                         std::expected<std::vector<Field>, Error>& list) {
  if (!list) return std::unexpected(list.error());
  std::vector<Tag> chain;
  if (origin == 2) chain.push_back(class_tag);
  auto index = push(Object(class_tag, origin, std::move(chain), std::move(*list)));
  if (!index) return std::unexpected(index.error());
  return Value::make_ref(*index);
}

std::expected<Value, Error> Parser::untagged(Tag context) {
  auto list = fields(false, context);
  return made(context, 3, list);
}

std::expected<Value, Error> Parser::inline_object(Tag class_tag) {
  auto list = fields(true, class_tag);
  return made(class_tag, 2, list);
}

std::expected<Value, Error> Parser::lookup(std::uint32_t id) {
  auto it = ids_.find(id);
  if (it == ids_.end()) return std::unexpected(Error::damaged("reference to an undefined object"));
  return Value::make_ref(it->second);
}

std::expected<std::uint32_t, Error> Parser::begin_definition(std::uint32_t id) {
  if (ids_.contains(id)) return std::unexpected(Error::damaged("object defined twice"));
  auto index = push(Object(0, 1, {}, {}));
  if (index) ids_.emplace(id, *index);
  return index;
}

void Parser::append(std::vector<Field>& to, std::vector<Field>& from) { to.insert(to.end(), from.begin(), from.end()); }

void Parser::finish_definition(std::uint32_t index, std::vector<Tag>& chain, std::vector<Field>& all) {
  const Tag class_tag = chain.empty() ? 0 : chain.front();
  out_.objects_[index] = Object(class_tag, 1, std::move(chain), std::move(all));
}

std::expected<Value, Error> Parser::definition() {
  std::uint8_t marker = 0;
  std::uint32_t id = 0;
  if (!read_u8(marker)) return failed();
  if (marker == 0) return Value::make_ref(std::nullopt);
  if (marker != 1 && marker != 2) return std::unexpected(kMarker);
  if (!read_u32(id)) return failed();
  if (marker == 2) return lookup(id);
  auto placeholder = begin_definition(id);
  if (!placeholder) return std::unexpected(placeholder.error());
  const std::uint32_t index = *placeholder;
  std::vector<Tag> chain;
  std::vector<Field> all;
  std::size_t levels = 0;
  for (;;) {
    std::uint8_t level = 0;
    Tag class_tag = 0;
    if (!read_u8(level)) return failed();
    if (level > 2) return std::unexpected(Error::damaged("object class chain"));
    if (level != 2) {
      if (!read_u32(class_tag)) return failed();
      chain.push_back(class_tag);
    }
    if (level == 0 && !skip(2)) return failed();
    auto list = fields(true, level == 0 ? class_tag : chain.empty() ? 0 : chain.front());
    if (!list) return std::unexpected(list.error());
    append(all, *list);
    if (level != 0) break;
    if (++levels > kMaxClassLevels) return std::unexpected(Error::limit("object class chain too long"));
  }
  finish_definition(index, chain, all);
  return Value::make_ref(index);
}

std::expected<Parser::ArrayHead, Error> Parser::array_head(std::uint8_t code) {
  if (code == 45 || code == 51 || code == 117) return std::unexpected(Error::damaged("array of an unarrayable type"));
  if (code == 43 || code == 46) {
    AF_TRY(skipped, take(4));
    (void)skipped;
  }
  ArrayHead h;
  AF_TRY(n, num<std::uint32_t>());
  h.n = n;
  std::uint64_t least = least_size(code);
  if (code == 44) {
    AF_TRY(m, num<std::uint16_t>());
    least = h.length = m;
    if (m == 0) return std::unexpected(kLongArray);
  }
  if (std::uint64_t(n) * least > left()) return std::unexpected(kLongArray);
  if (code == 42) {
    AF_TRY(second, num<std::uint16_t>());
    h.second = second;
  } else if (code == 50) {
    AF_TRY(c, num<std::uint32_t>());
    AF_TRY(skipped, take(2));
    (void)skipped;
    h.inline_class = c;
  }
  if (code == 41) {
    AF_TRY(b, take((std::uint64_t(n) + 7) / 8));
    h.bitmap = b;
  }
  AF_TRY(room, vec(n, sizeof(Value)));
  h.list = static_cast<Value*>(room);
  return h;
}

std::expected<Value, Error> Parser::plain_element(std::uint8_t code, std::uint16_t second,
                                                  std::span<const std::byte> bitmap, std::uint64_t length,
                                                  std::uint32_t i) {
  if (code == 41) return Value::make_bool(((std::uint8_t(bitmap[i / 8]) >> (i % 8)) & 1) != 0);
  if (code == 42) {
    AF_TRY(first, num<std::uint16_t>());
    return Value::make_pair({first, second});
  }
  if (code == 43 || code == 46) {
    AF_TRY(len, num<std::uint32_t>());
    return text(Value::Type::Text, len);
  }
  if (code == 44) {
    AF_TRY(raw, take(length));
    return Value::make_chars(Value::Type::Bytes, reinterpret_cast<const char*>(raw.data()), std::uint32_t(length));
  }
  return scalar(code);
}

std::expected<Value, Error> Parser::array(std::uint8_t code, Tag context) {
  auto head = array_head(code);
  if (!head) return std::unexpected(head.error());
  const bool objects = code == 48 || code == 49 || code == 50;
  for (std::uint32_t i = 0; i < head->n; ++i) {
    auto v = objects ? element(code, context, true, head->inline_class)
                     : plain_element(code, head->second, head->bitmap, head->length, i);
    if (!v) return v;
    new (&head->list[i]) Value(*v);
  }
  return Value::make_array(head->list, head->n);
}

std::expected<Stream, Error> Parser::run() {
  if (bytes_.size() < 4) return std::unexpected(kTruncated);
  static constexpr std::byte kSignature[4] = {std::byte{0x00}, std::byte{0xFF}, std::byte{0x4B}, std::byte{0x53}};
  if (std::memcmp(bytes_.data(), kSignature, 4) != 0) {
    return std::unexpected(Error::damaged("document stream signature"));
  }
  if (bytes_.size() < 6) return std::unexpected(kTruncated);
  const std::uint16_t version = bytes::le<std::uint16_t>(bytes_.subspan(4));
  if (version > 2) return std::unexpected(Error::unsupported("document stream version"));
  const std::size_t start = version == 2 ? 16 : 12;
  if (bytes_.size() < start) return std::unexpected(kTruncated);
  const Tag root = bytes::le<std::uint32_t>(bytes_.subspan(6));
  AF_TRY(index, push(Object(root, 0, {root}, {})));
  pos_ = start;
  AF_TRY(list, fields(true, root));
  out_.objects_[index].set_fields(std::move(list));
  return std::move(out_);
}

std::expected<Stream, Error> parse(std::span<const std::byte> bytes) {
  try {
    return Parser(bytes).run();
  } catch (const std::bad_alloc&) {
    return std::unexpected(kNoMemory);
  }
}

}  // namespace marblewick_affinity::stream
