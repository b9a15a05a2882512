#pragma once
// The command table and what command run functions share: the row record,
// the registry, the engine's error and the parameter readers.

#include "libs/engine/commands/error.hpp"
#include "libs/engine/commands/families.hpp"
#include "libs/engine/commands/readers.hpp"
#include "libs/engine/commands/registry.hpp"
#include "libs/engine/commands/row.hpp"
