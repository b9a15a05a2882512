#pragma once
// The fixed number texts that messages, errors and JSON writers print.
// Every form prints the shortest digits that read back to the same value of
// the argument's own width (0.1f is "0.1", not "0.10000000149011612").

#include <string>

namespace marblewick_base::num_text {

// Plain display form: never an exponent, whole numbers without ".0".
// "1", "0.1", "100000000000000000000", "-0", "NaN", "inf", "-inf".
std::string display(double value);
std::string display(float value);

// Debug form: whole numbers keep ".0"; an exponent when the value is
// non-zero and below 1e-4 or at least 1e16 in magnitude.
// "1.0", "1e-5", "1.5e16", "-0.0", "NaN", "inf", "-inf".
std::string debug(double value);
std::string debug(float value);

// The value named inside JSON read errors ("floating point `3.0`"): the
// plain display form of the 64-bit value with ".0" added when it has no
// decimal point.
std::string json_error(double value);

// JSON text form of the record writers: whole values keep ".0" ("100.0",
// "-0.0"); an exponent below 1e-5 or from 1e16 (64-bit), below 1e-6 or from
// 1e13 (32-bit): "1e16", "1.5e-7". Non-finite values give "null".
std::string json(double value);
std::string json(float value);

}  // namespace marblewick_base::num_text
