#pragma once
// The document model's root: the document with its layer tree, the layer
// and what it holds, and the small records beside them. A short face over
// the headers that hold them; include the narrower one where it is enough:
//
//   blocks.hpp          shared byte blocks, texts and records; PSD tagged blocks
//   layer_settings.hpp  a layer's locks and colour label
//   smart_object.hpp    smart-object content and smart filters
//   layer.hpp           the layer, its content kinds and index paths
//   channel.hpp         alpha and spot-colour channels
//   metadata.hpp        metadata packets and remembered export settings
//   document.hpp        the document and its tree queries and edits

#include "libs/doc/blocks.hpp"
#include "libs/doc/channel.hpp"
#include "libs/doc/document.hpp"
#include "libs/doc/layer.hpp"
#include "libs/doc/layer_settings.hpp"
#include "libs/doc/metadata.hpp"
#include "libs/doc/smart_object.hpp"
