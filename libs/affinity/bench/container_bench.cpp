// Reading a 256 MiB container entry stored as Zstandard frames and as a
// zlib stream, each beside bare decoding of the same bytes by the library,
// and parsing a 64 MiB object stream beside a memchr pass over it.
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <vector>

#include "libs/affinity/container.hpp"
#include "libs/affinity/stream.hpp"
#include "libs/affinity/tests/container_fixture.hpp"

namespace {

using namespace marblewick_affinity;
using testing::Bytes;

constexpr std::size_t kEntry = std::size_t{256} << 20;

// Pixel-like content: smooth ramps with some noise, so both codecs work.
const Bytes& plain() {
  static const Bytes b = [] {
    Bytes out(kEntry);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < out.size(); ++i) {
      seed = seed * 1664525 + 1013904223;
      out[i] = std::byte((i / 64 + ((seed >> 28) & 3)) & 0xFF);
    }
    return out;
  }();
  return b;
}

struct File {
  Bytes bytes;
  Bytes stored;
};

const File& file(std::uint8_t flags) {
  static File files[3];
  File& f = files[flags];
  if (f.bytes.empty()) {
    testing::ContainerBuilder b;
    auto r = b.entry(1, "doc.dat", plain(), flags);
    b.link({b.table({r})});
    f.bytes = std::move(b.bytes());
    f.stored.assign(f.bytes.begin() + r.offset + 4, f.bytes.begin() + r.offset + 4 + r.stored);
  }
  return f;
}

void BM_ReadZstdEntry(benchmark::State& state) {
  const File& f = file(2);
  const ReadLimits limits{.entry_limit = kEntry, .document_limit = ~std::uint64_t{0}};
  for (auto _ : state) {
    auto a = container::Archive::open(f.bytes, limits);
    benchmark::DoNotOptimize(a->read("doc.dat")->data());
  }
  state.SetBytesProcessed(state.iterations() * kEntry);
}

void BM_BareZstd(benchmark::State& state) {
  const File& f = file(2);
  Bytes out(kEntry);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZSTD_decompress(out.data(), out.size(), f.stored.data(), f.stored.size()));
  }
  state.SetBytesProcessed(state.iterations() * kEntry);
}

void BM_ReadZlibEntry(benchmark::State& state) {
  const File& f = file(1);
  const ReadLimits limits{.entry_limit = kEntry, .document_limit = ~std::uint64_t{0}};
  for (auto _ : state) {
    auto a = container::Archive::open(f.bytes, limits);
    benchmark::DoNotOptimize(a->read("doc.dat")->data());
  }
  state.SetBytesProcessed(state.iterations() * kEntry);
}

void BM_BareZlib(benchmark::State& state) {
  const File& f = file(1);
  Bytes out(kEntry);
  for (auto _ : state) {
    uLongf n = out.size();
    benchmark::DoNotOptimize(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                                        reinterpret_cast<const Bytef*>(f.stored.data()), f.stored.size()));
  }
  state.SetBytesProcessed(state.iterations() * kEntry);
}

// A 64 MiB stream: inline objects of a few scalar fields each, with text.
const Bytes& stream_bytes() {
  static const Bytes b = [] {
    Bytes out;
    auto put = [&](std::uint64_t v, int n) { testing::put(out, v, n); };
    put(0x534BFF00, 4);
    put(1, 2);
    put(stream::tag("Root"), 4);
    put(0, 2);
    while (out.size() < (std::size_t{64} << 20)) {
      out.push_back(std::byte{50});
      put(stream::tag("Node"), 4);
      out.push_back(std::byte{1});
      put(stream::tag("Node"), 4);
      put(0, 2);
      out.push_back(std::byte{3});
      put(stream::tag("Indx"), 4);
      put(out.size(), 4);
      out.push_back(std::byte{10});
      put(stream::tag("Opac"), 4);
      put(0x3FE0000000000000, 8);
      out.push_back(std::byte{43});
      put(stream::tag("Name"), 4);
      put(12, 4);
      for (char c : std::string_view("Layer name 1")) out.push_back(std::byte(c));
      out.push_back(std::byte{0});
    }
    out.push_back(std::byte{0});
    return out;
  }();
  return b;
}

void BM_ParseStream(benchmark::State& state) {
  const Bytes& b = stream_bytes();
  for (auto _ : state) {
    auto s = stream::parse(b);
    benchmark::DoNotOptimize(s->objects().size());
  }
  state.SetBytesProcessed(state.iterations() * b.size());
}

void BM_MemchrStream(benchmark::State& state) {
  const Bytes& b = stream_bytes();
  for (auto _ : state) {
    std::size_t n = 0;
    const void* p = b.data();
    std::size_t left = b.size();
    while (const void* q = std::memchr(p, 0, left)) {
      ++n;
      const auto skip = static_cast<const std::byte*>(q) - static_cast<const std::byte*>(p) + 1;
      left -= skip;
      p = static_cast<const std::byte*>(q) + 1;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * b.size());
}

BENCHMARK(BM_ReadZstdEntry)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareZstd)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadZlibEntry)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareZlib)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ParseStream)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MemchrStream)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
