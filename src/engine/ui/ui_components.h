// engine/ui — registers the interface's component types (RectTransform, Canvas, CanvasGroup,
// RectMask, Image, Text, Button, Slider, ToggleSwitch) with their fields, so scenes and templates
// can build screens as data. Colours are [r, g, b] or [r, g, b, a] (0…1) or "#RRGGBB[AA]";
// enumerations take their number or their name ("radial360", "center", "worldSpace").
#pragma once

namespace engine {

void RegisterUiComponents();

}  // namespace engine
