#include "libs/affinity/model/geometry.hpp"

namespace marblewick_affinity::model {

Affine Affine::then(const Affine& p, const Affine& q) {
  return {p.a * q.a + p.b * q.c,        p.a * q.b + p.b * q.d,        p.c * q.a + p.d * q.c,
          p.c * q.b + p.d * q.d,        p.e * q.a + p.f * q.c + q.e, p.e * q.b + p.f * q.d + q.f};
}

Path Path::transformed(const Path& path, const Affine& t) {
  Path out;
  out.subpaths.reserve(path.subpaths.size());
  for (const SubPath& s : path.subpaths) {
    SubPath m{t.apply(s.start), {}, s.closed};
    m.segments.reserve(s.segments.size());
    for (const Segment& g : s.segments) m.segments.push_back({t.apply(g.control1), t.apply(g.control2), t.apply(g.end)});
    out.subpaths.push_back(std::move(m));
  }
  return out;
}

}  // namespace marblewick_affinity::model
