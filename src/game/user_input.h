// The touch reader: turns touch 0 (or, without touches, the mouse) into four callbacks with
// screen positions. The game controller calls UserControl once per frame.
#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

namespace game {

class UserInput {
  public:
    using Handler = std::function<void(glm::vec2)>;
    using OverUi = std::function<bool(glm::vec2)>;

    bool moving = false;
    glm::vec3 prevPos{0.0f};
    float threshold = 1.0f;
    Handler controlStart, controlMove, controlStationary, controlEnd;

    UserInput(Handler start, Handler move, Handler end);
    UserInput(Handler start, Handler move, Handler stationary, Handler end);

    void UserControl(bool isMaskUI);

    // Whether a screen point lies over an interface element; the interface's event system when
    // none is set (null restores it).
    static void SetOverUiQuery(OverUi query);

  private:
    static bool IsOverUi(glm::vec2 p);
    // Whether the press now held has reported where it is (a start) since the button went down.
    bool pressAnchored_ = false;
    // Whether this reader saw the held button go down. A button held since before the reader
    // began (pressed on the loading screen) is not a press, as a finger already down is not.
    bool pressSeen_ = false;
    // The finger of touch 0 whose press has reached `controlStart`, -1 for none; and the
    // fingers whose press this reader saw begin (one down since before it is not a press; a
    // second finger seen going down takes over when the first lifts).
    int anchoredFinger_ = -1;
    std::vector<int> seenFingers_;
};

}  // namespace game
