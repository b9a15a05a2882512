#pragma once
// The generators of all procedural content (tips and texture patterns):
// keys derived from a seed, a hash of a lattice index to [0, 1) and lattice
// value noise that wraps at a period. Pure: a stored brush always
// reproduces the same pixels.

#include <cstdint>

namespace marblewick_paint::procedural {

// (seed + salt) × 0xA24BAED4963EE407, modulo 2^64.
std::uint64_t noise_key(std::uint64_t seed, std::uint64_t salt);

// SplitMix64's output function on (n XOR key) + golden gamma; the top 24
// bits as a float in [0, 1).
float unit_hash(std::uint64_t key, std::uint64_t n);

// A 2-D lattice cell or a numbered item's lane: (a << 32) | b.
constexpr std::uint64_t lattice(std::uint64_t a, std::uint64_t b) { return (a << 32) | b; }

// Smoothly interpolated lattice noise at (u, v) in cell units; the cell
// indices wrap at `period`, so noise spanning 0..period tiles seamlessly.
float value_noise(std::uint64_t key, std::uint32_t period, float u, float v);

float smoothstep(float t);
float lerp(float a, float b, float t);
float clamp01(float v);

}  // namespace marblewick_paint::procedural
