// The adjustment pairs: for each of sixteen kinds, a row that adds an
// adjustment layer and a row that applies the adjustment to the target
// pixels. The rows are made once, from one table, when the command table is
// built.

#include "libs/engine/commands/enabled.hpp"
#include "libs/engine/commands/not_built.hpp"
#include "libs/engine/commands/registry.hpp"
#include "libs/engine/lib/selection.hpp"
#include "libs/engine/session.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <vector>

namespace marblewick_engine::commands {

namespace {

struct Kind {
  std::string_view name;
  std::string_view label;
  std::optional<std::string_view> shortcut;  // of the destructive row
  std::string_view params;
};

constexpr std::array<Kind, 16> KINDS{{
    {"brightnessContrast", "Brightness/Contrast…", std::nullopt,
     R"({"brightness":-150..150=0,"contrast":-50..100=0,"legacy":bool=false})"},
    {"levels", "Levels…", "Cmd+L",
     R"({"inBlack":0..253=0,"gamma":0.01..9.99=1,"inWhite":2..255=255,"outBlack":0..255=0,"outWhite":0..255=255,"red":json,"green":json,"blue":json,"eyedropper":json} (top level = composite; per channel {"inBlack","gamma","inWhite","outBlack","outWhite"} under red/green/blue, gray, cyan/magenta/yellow/black or lightness/a/b; eyedropper = the dialog's Set Black/Neutral Gray/White Point picker {"point":"black|gray|white","at":[x,y],"size":1..101=1} or {"point",…,"color":[r,g,b] 0..1}: black/white set each channel's input black/white to the sample, gray each channel's gamma so the sample turns neutral at its luma; RGB and Grayscale (no gray) only, applied over the given levels))"},
    {"curves", "Curves…", "Cmd+M",
     R"({"points":json,"red":json,"green":json,"blue":json,"pencil":bool=false,"smooth":0..10=0,"eyedropper":json} (curves as [[in,out],…] in 0..255, 2..19 points: points = composite; red/green/blue, gray, cyan/magenta/yellow/black or lightness/a/b per channel; pencil = drawn curves (Draw to modify the curve): each curve is 256 output levels in 0..255 (point curves given are drawn in, and turning pencil off fits points to the drawing); smooth = Smooth passes over the drawn curves; eyedropper = the dialog's Set Black/Neutral Gray/White Point picker {"point":"black|gray|white","at":[x,y],"size":1..101=1} or {"point",…,"color":[r,g,b] 0..1}, RGB and Grayscale (no gray) only, applied over the given curves))"},
    {"exposure", "Exposure…", std::nullopt,
     R"({"exposure":-20..20=0,"offset":-0.5..0.5=0,"gamma":0.01..9.99=1})"},
    {"vibrance", "Vibrance…", std::nullopt, R"({"vibrance":-100..100=0,"saturation":-100..100=0})"},
    {"hueSaturation", "Hue/Saturation…", "Cmd+U",
     R"({"hue":-180..180=0,"saturation":-100..100=0,"lightness":-100..100=0,"colorize":bool=false,"reds":json,"yellows":json,"greens":json,"cyans":json,"blues":json,"magentas":json} (per range {"hue","saturation","lightness","range":[4 hue degrees]}; colorize: hue 0..360, saturation 0..100))"},
    {"colorBalance", "Color Balance…", "Cmd+B",
     R"({"shadows":json,"midtones":json,"highlights":json,"preserveLuminosity":bool=true} (each tone [cyan-red, magenta-green, yellow-blue] in -100..100))"},
    {"blackWhite", "Black & White…", "Cmd+Alt+Shift+B",
     R"({"reds":-200..300=40,"yellows":-200..300=60,"greens":-200..300=40,"cyans":-200..300=60,"blues":-200..300=20,"magentas":-200..300=80,"tint":bool=false,"tintColor":"#rrggbb"})"},
    {"zovovFilter", "Vurer Filter…", std::nullopt,
     R"({"filter":"warming85|warmingLBA|warming81|cooling80|coolingLBB|cooling82|red|orange|yellow|green|cyan|blue|violet|magenta|sepia|deepRed|deepBlue|deepEmerald|deepYellow|underwater","color":"#rrggbb","density":0..100=25,"preserveLuminosity":bool=true})"},
    {"channelMixer", "Channel Mixer…", std::nullopt,
     R"({"red":json,"green":json,"blue":json,"gray":json,"monochrome":bool=false} (per output channel [red %, green %, blue %, constant %] in -200..200; gray = the monochrome mix))"},
    {"invert", "Invert", "Cmd+I", "{}"},
    {"posterize", "Posterize…", std::nullopt, R"({"levels":2..255=4})"},
    {"threshold", "Threshold…", std::nullopt, R"({"level":1..255=128})"},
    {"gradientMap", "Gradient Map…", std::nullopt,
     R"({"stops":json,"reverse":bool=false,"dither":bool=false} (stops [[location 0..1, "#rrggbb"], …], 2..64))"},
    {"selectiveColor", "Selective Color…", std::nullopt,
     R"({"method":"relative|absolute"="relative","colors":"reds|yellows|greens|cyans|blues|magentas|whites|neutrals|blacks"="reds","cyan":-100..100=0,"magenta":-100..100=0,"yellow":-100..100=0,"black":-100..100=0,"reds":json} (per-range [c,m,y,k] arrays: reds yellows greens cyans blues magentas whites neutrals blacks))"},
    {"colorLookup", "Color Lookup…", std::nullopt,
     R"({"lut":"none|warm|cool|tealOrange|bleachBypass|fadedFilm|dayForNight|monoContrast|crossProcess"="none","file":text,"interpolation":"trilinear|tetrahedral"="trilinear","dither":bool=false,"data":json} (file: .cube/.3dl/.look path; data: file text + "fileName"))"},
}};

constexpr std::string_view MASK_OPTION =
    R"("path":"work"|saved path name|{…path}? (the active path: becomes the vector mask; else the selection is the layer mask, or white with no selection))";

constexpr std::string_view LAYER_MENU[] = {"Layer", "New Adjustment Layer"};
constexpr std::string_view IMAGE_MENU[] = {"Image", "Adjustments"};

// Color Lookup may read a LUT file named by "file".
constexpr PathParam LUT_FILE[] = {{"file"}};
constexpr Access LUT_ACCESS = reads_files(LUT_FILE);

// The kind dispatch put in "__kind"; "invert" when it is missing.
std::string kind_of(const nlohmann::json& params) {
  if (params.is_object()) {
    const auto it = params.find("__kind");
    if (it != params.end() && it->is_string()) return it->get<std::string>();
  }
  return "invert";
}

CommandResult new_adjustment_layer(Session&, const nlohmann::json& params) {
  return std::unexpected(not_built_error("layer.newAdjustmentLayer." + kind_of(params)));
}

CommandResult apply_adjustment(Session&, const nlohmann::json& params) {
  return std::unexpected(not_built_error("image.adjustments." + kind_of(params)));
}

std::optional<std::string> has_adjustable(const Session& session) {
  const DocState* state = session.active_doc();
  if (state == nullptr) return "no document open";
  if (enabled::has_pixel_or_channel(session) == std::nullopt) return std::nullopt;
  const std::expected<LayerId, std::string> id = active_layer_of(session);
  if (!id) return id.error();
  const marblewick_doc::Layer* layer = state->doc->layer(*id);
  if (std::holds_alternative<marblewick_doc::SmartObject>(layer->content) && layer->surface()) {
    return std::nullopt;
  }
  return enabled::has_pixels(session);
}

std::vector<CommandSpec> make_rows() {
  std::vector<CommandSpec> rows;
  rows.reserve(ADJUSTMENT_ROWS);
  for (const Kind& kind : KINDS) {
    const Access access = kind.name == "colorLookup" ? LUT_ACCESS : IN_MEMORY;
    rows.push_back(CommandSpec{
        .id = intern(fmt::format("layer.newAdjustmentLayer.{}", kind.name)),
        .label = kind.label,
        .menu = LAYER_MENU,
        .params = intern(fmt::format("{} + {{{}}}", kind.params, MASK_OPTION)),
        .enabled = &enabled::has_doc,
        .run = &new_adjustment_layer,
        .replayable = true,
        .access = access,
    });
    rows.push_back(CommandSpec{
        .id = intern(fmt::format("image.adjustments.{}", kind.name)),
        .label = kind.label,
        .menu = IMAGE_MENU,
        .params = kind.params,
        .enabled = &has_adjustable,
        .run = &apply_adjustment,
        .shortcut = kind.shortcut,
        .replayable = true,
        .access = access,
    });
  }
  return rows;
}

}  // namespace

std::span<const CommandSpec> adjustment_rows() {
  static const std::vector<CommandSpec> rows = make_rows();
  return rows;
}

}  // namespace marblewick_engine::commands
