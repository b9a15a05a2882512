#pragma once
// Error propagation inside the transcoder's converters, which are long
// sequences of reads where any one may fail.

#include <expected>
#include <utility>

#include "libs/psd/error.hpp"

// Evaluates `expr` (a PsdResult) and returns its error from the enclosing
// function when it failed.
#define MW_TX_TRY(expr)                                                      \
  do {                                                                       \
    if (auto mw_tx_result = (expr); !mw_tx_result)                           \
      return std::unexpected(std::move(mw_tx_result).error());               \
  } while (false)

// Declares `name` as the value of `expr` (a PsdResult), returning its error
// from the enclosing function when it failed.
#define MW_TX_LET(name, expr)                                                \
  auto name##_result = (expr);                                               \
  if (!name##_result) return std::unexpected(std::move(name##_result).error()); \
  const auto name = *name##_result

namespace marblewick_psd::tiff::transcode {

// A result with its value dropped.
template <class T>
error::PsdResult<void> status_of(const error::PsdResult<T>& r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace marblewick_psd::tiff::transcode
