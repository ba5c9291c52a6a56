// engine/render — text in the world: gate values ("x3"), crowd counts. The text is centred on
// the object's position and, with `faceCamera`, turned to face the camera; otherwise it lies in
// the object's x/y plane, readable from its -z side. Drawn from the shared distance-field atlas,
// so any size stays crisp; the outline comes from the shader.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/component.h"
#include "engine/render/color.h"

namespace engine {

template <class T>
class ComponentList;

class TextLabel final : public Component {
public:
    TextLabel();
    ~TextLabel() override;

    std::string text;
    std::string font = "black";  // "bold" or "black" (see font.h)
    float size = 1.0f;           // world units per em, times the object's x scale
    Color color{1.0f, 1.0f, 1.0f};
    Color outlineColor{0.0f, 0.0f, 0.0f, 0.0f};  // alpha 0: none
    float outlineWidth = 0.08f;  // in ems (at most about 0.15)
    bool faceCamera = true;
    bool enabled = true;

    void SetText(std::string t) { text = std::move(t); }

private:
    friend class ComponentList<TextLabel>;
    size_t listSlot_ = 0;
};

}  // namespace engine
