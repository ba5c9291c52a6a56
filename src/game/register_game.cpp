// Registers the game's components with the engine's component registry.
namespace game {
void RegisterGameComponents() {}
}  // namespace game
