#include "libs/cms/synth/separation.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace marblewick_cms::synth {
namespace {

using Matrix3 = std::array<Triple, 3>;

// Seeds that every separation tries after the caller's.
constexpr std::array<Triple, 5> kDefaultSeeds = {{
    {0.3, 0.3, 0.3},
    {0.05, 0.05, 0.05},
    {0.8, 0.8, 0.8},
    {0.9, 0.2, 0.2},
    {0.2, 0.9, 0.9},
}};

// The solver's tuning.
constexpr int kMaxIterations = 60;
constexpr int kMaxTries = 8;
constexpr double kStep = 1e-5;           // forward-difference step of the Jacobian
constexpr double kInitialDamping = 0.001;
constexpr double kMinDamping = 1e-9;
constexpr double kMinDeterminant = 1e-12;
constexpr double kStillStep = 1e-9;      // a step this small ends the seed
constexpr double kDoneError = 1e-10;     // a squared error this small ends the seed
constexpr double kGoodEnough = 1e-6;     // a squared error this small skips the other seeds

double squared_norm(const Triple& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// The model's L*a*b* minus the target, with black fixed and already gained.
class Residual {
 public:
  Residual(const CmykModel& model, const Triple& target, double k)
      : model_(model), target_(target), k_gained_(model.gained(3, k)) {}

  Triple operator()(const Triple& cmy) const {
    const Triple lab = model_.lab_of_xyz(model_.xyz_gained(
        model_.gained(0, cmy[0]), model_.gained(1, cmy[1]), model_.gained(2, cmy[2]), k_gained_));
    return {lab[0] - target_[0], lab[1] - target_[1], lab[2] - target_[2]};
  }

 private:
  const CmykModel& model_;
  const Triple& target_;
  double k_gained_;
};

// M⁻¹ v with the inverse taken by cofactors, or nothing when det M is not
// finite or too close to 0.
std::optional<Triple> solve3(const Matrix3& m, const Triple& v) {
  Matrix3 cof{};
  cof[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  cof[0][1] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]);
  cof[0][2] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  cof[1][0] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]);
  cof[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  cof[1][2] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]);
  cof[2][0] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  cof[2][1] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]);
  cof[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const double det = m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2];
  if (!std::isfinite(det) || std::fabs(det) < kMinDeterminant) return std::nullopt;

  Triple out{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Row i of the inverse is column i of the cofactors over det.
    double sum = 0.0;
    for (std::size_t j = 0; j < 3; ++j) sum += (cof[j][i] / det) * v[j];
    out[i] = sum;
  }
  return out;
}

struct SeedResult {
  Triple x;
  double f;
};

// One seed of the solve: damped Gauss–Newton from project_to_limit(seed).
SeedResult refine(const Residual& residual, const Triple& seed, double limit) {
  Triple x = project_to_limit(seed, limit);
  Triple r = residual(x);
  double f = squared_norm(r);
  double lambda = kInitialDamping;

  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    // Jacobian by forward differences; the perturbed point is not projected.
    Matrix3 jac{};  // jac[row][col]: rows L*, a*, b*; columns C, M, Y
    for (std::size_t col = 0; col < 3; ++col) {
      Triple xh = x;
      xh[col] += kStep;
      const Triple rh = residual(xh);
      for (std::size_t row = 0; row < 3; ++row) jac[row][col] = (rh[row] - r[row]) / kStep;
    }
    Matrix3 a{};
    Triple g{};
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        a[i][j] = jac[0][i] * jac[0][j] + jac[1][i] * jac[1][j] + jac[2][i] * jac[2][j];
      }
      g[i] = jac[0][i] * r[0] + jac[1][i] * r[1] + jac[2][i] * r[2];
    }

    bool accepted = false;
    Triple x_new{};
    Triple r_new{};
    double f_new = 0.0;
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
      Matrix3 damped = a;
      for (std::size_t j = 0; j < 3; ++j) damped[j][j] = a[j][j] + lambda * (a[j][j] + 1.0);
      if (const auto step = solve3(damped, g)) {
        x_new = project_to_limit({x[0] - (*step)[0], x[1] - (*step)[1], x[2] - (*step)[2]}, limit);
        r_new = residual(x_new);
        f_new = squared_norm(r_new);
        if (f_new < f) {
          accepted = true;
          break;
        }
      }
      lambda *= 10.0;
    }
    if (!accepted) return {x, f};

    double largest_move = 0.0;
    for (std::size_t j = 0; j < 3; ++j) {
      const double move = std::fabs(x_new[j] - x[j]);
      if (move > largest_move) largest_move = move;
    }
    x = x_new;
    r = r_new;
    if (!(largest_move > kStillStep) || f_new < kDoneError) return {x, f_new};
    lambda = std::fmax(0.3 * lambda, kMinDamping);
    f = f_new;
  }
  return {x, f};
}

}  // namespace

Triple project_to_limit(const Triple& cmy, double limit) {
  Triple v = cmy;
  for (int round = 0; round < 4; ++round) {
    for (double& t : v) t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double sum = v[0] + v[1] + v[2];
    if (sum <= limit + 1e-12) break;
    int inked = 0;
    for (double t : v) inked += t > 0.0 ? 1 : 0;
    const double share = (sum - limit) / (inked == 0 ? 1 : inked);
    for (double& t : v) {
      if (t > 0.0) t -= share;
    }
  }
  return v;
}

CmySolution solve_cmy(const CmykModel& model, const Triple& target,
                      std::span<const Triple> seeds, double k, double limit) {
  const Residual residual(model, target, k);
  bool found = false;
  Triple best_x = {0.0, 0.0, 0.0};
  double best_f = std::numeric_limits<double>::infinity();
  for (const Triple& seed : seeds) {
    const SeedResult result = refine(residual, seed, limit);
    if (result.f < best_f) {
      found = true;
      best_x = result.x;
      best_f = result.f;
      if (best_f < kGoodEnough) break;
    }
  }
  if (!found) return {{0.0, 0.0, 0.0}, std::numeric_limits<double>::infinity()};
  return {best_x, std::sqrt(best_f)};
}

double black_generation(const CmykSynthOptions& options, double grey) {
  if (options.black_start >= grey) return 0.0;
  return options.black_max *
         std::pow((grey - options.black_start) / (1.0 - options.black_start), options.black_exponent);
}

Separation separate(const CmykModel& model, const CmykSynthOptions& options,
                    const Triple& target, const std::optional<Triple>& seed) {
  // Step 1-2: the colour in three inks, no limit beyond their own maximum.
  std::vector<Triple> seeds;
  seeds.reserve(2 + 1 + kDefaultSeeds.size());
  if (seed) seeds.push_back(*seed);
  seeds.insert(seeds.end(), kDefaultSeeds.begin(), kDefaultSeeds.end());
  const Triple cmy0 = solve_cmy(model, target, seeds, 0.0, 3.0).cmy;

  // Step 3-4: grey component (NaN channels ignored) and black generation.
  const double grey = std::fmin(std::fmin(cmy0[0], cmy0[1]), cmy0[2]);
  const double k = black_generation(options, grey);

  // Step 5-6: solve again at that black, first from the three-ink colour
  // with the black taken out, under what the black leaves of the ink limit.
  std::vector<Triple> second;
  second.reserve(2 + seeds.size());
  second.push_back({std::fmax(cmy0[0] - k, 0.0), std::fmax(cmy0[1] - k, 0.0),
                    std::fmax(cmy0[2] - k, 0.0)});
  second.push_back(cmy0);
  second.insert(second.end(), seeds.begin(), seeds.end());
  const CmySolution solution =
      solve_cmy(model, target, second, k, std::fmax(options.ink_limit - k, 0.0));

  return {solution.cmy[0], solution.cmy[1], solution.cmy[2], k, solution.residual};
}

}  // namespace marblewick_cms::synth
