// Arbitrary bytes as an AF object stream: a parse that succeeds must give
// a root object 0 and references that stay inside the object list, and
// every lookup must hold on any object index.

#include "libs/affinity/stream.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marblewick_affinity::stream;
  auto s = parse(std::span(reinterpret_cast<const std::byte*>(data), size));
  if (!s) return 0;
  const auto count = std::uint32_t(s->objects().size());
  check(count >= 1 && s->objects()[0].origin() == 0);
  std::uint64_t seen = 0;
  for (const Object& o : s->objects()) {
    for (const Field& f : o.fields()) {
      if (auto r = f.value.ref()) check(*r < count);
      if (auto list = f.value.as_array()) {
        for (const Value& v : *list) {
          if (auto r = v.ref()) check(*r < count);
          if (auto t = v.as_text()) seen += t->size();
        }
      }
      if (auto t = f.value.as_text()) seen += t->size();
      if (auto b = f.value.as_bytes()) seen += b->size();
      if (f.tag != 0) check(o.get(f.tag) != nullptr);
    }
  }
  for (std::uint32_t i = 0; i <= count; ++i) {
    (void)s->f64(i, "Xfrm");
    (void)s->obj(i, "Chld");
    (void)s->boolean(i, "Visi");
    for (std::uint32_t r : s->objs(i, "Chld")) check(r < count);
  }
  (void)seen;
  return 0;
}
