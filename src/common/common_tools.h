// Small scene helpers shared by the game.
#pragma once

#include <string_view>

namespace engine {
class SceneObject;
}

namespace game {

class CommonTools {
public:
    // The first root object of the active scene whose name is `name` exactly, or null.
    static engine::SceneObject* FindSceneRoot(std::string_view name);
};

struct Tags {
    static constexpr const char* MainCamera = "MainCamera";
};

}  // namespace game
