// engine/core — the size of the screen (the window's drawable area, or the headless size), in
// pixels. Portrait 540 x 960 unless the command line or the window says otherwise.
#pragma once

namespace engine {

class Screen {
public:
    static int Width();
    static int Height();
    static void SetSize(int width, int height);

    // Whether this run draws its frames: false for a headless run, which then skips work that
    // only shows (particles, the limb poses of animators that allow it). True unless set.
    static bool Drawn();
    static void SetDrawn(bool drawn);
};

}  // namespace engine
