#pragma once
// The layer effects model: a layer's style and its ten effect kinds, with
// the settings they share. Data only; the compositors draw it, the layer
// style commands and the Layer Style dialog edit it.

#include "libs/doc/effects/bevel.hpp"
#include "libs/doc/effects/common.hpp"
#include "libs/doc/effects/contour.hpp"
#include "libs/doc/effects/effect.hpp"
#include "libs/doc/effects/glow.hpp"
#include "libs/doc/effects/gradient.hpp"
#include "libs/doc/effects/paint.hpp"
#include "libs/doc/effects/satin.hpp"
#include "libs/doc/effects/shadow.hpp"
#include "libs/doc/effects/stroke.hpp"
#include "libs/doc/effects/style.hpp"
