// engine/platform — the window side of input: the platform code forwards every SDL event it
// pumps here. Not for game code (it keeps SDL types out of game headers).
#pragma once

union SDL_Event;

namespace engine::input_internal {

// Queues finger, mouse and key events for the next Input::Update(); other events are ignored.
// SDL's mouse events synthesised from touches are dropped: touch 0 drives the mouse itself, so a
// finger would otherwise press twice. Window coordinates are scaled to drawable pixels.
void HandleSdlEvent(const SDL_Event& event);

}  // namespace engine::input_internal
