// The JSON forms of the generator parameters, through the base record layer:
// one field description drives the value and text writers, the reader and
// the number walk, so their keys and orders cannot drift apart.

#include "zelvo/zelvo-generators/src/parameters.hpp"

#include "libs/base/json/define.hpp"

MW_JSON_ENTRY_POINTS(zelvo_generators::Parameters);
