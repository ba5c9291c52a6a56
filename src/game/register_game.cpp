// Registers the game's components with the engine's component registry, so scene files and
// templates can name them.
#include "game/register_game.h"

#include "engine/assets/component_registry.h"
#include "common/audio_manager.h"
#include "engine/anim/animation_events.h"
#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_codecs.h"
#include "engine/ui/rect_transform.h"
#include "content/add_speed.h"
#include "content/equipment.h"
#include "content/equipment_control.h"
#include "content/mutiple.h"
#include "common/rotate.h"
#include "crowd/cohesion.h"
#include "crowd/fixed_follow_camera.h"
#include "crowd/player_group_control.h"
#include "crowd/role_animation_event.h"
#include "crowd/role_control.h"
#include "crowd/role_die_fx_all.h"
#include "crowd/role_group.h"
#include "game/game_init.h"
#include "game/game_manager.h"
#include "game/game_scene.h"
#include "game/joystick.h"
#include "game/player_move.h"
#include "game/level_control.h"
#include "ui/play_ui.h"
#include "ui/shopping_ui.h"

namespace game {

using engine::ComponentRegistry;

// Prepares the engine for the game through two separate entry points. ApplyEngineSettings sets
// process-level rules: it calls ApplyLayerCollisions for the layer pairs that ignore each other,
// then caps the frame time. RegisterGameComponents fills the component registry, tying text names
// to types and to pointers to their members, and binds two animation event names to methods.
// Nothing here keeps state of its own; the results live in the engine's physics, time, registry
// and animation event classes.
void ApplyLayerCollisions() {
    engine::Physics::IgnoreLayerCollision(kUnitLayer, kGroundLayer);
    // Only the pair 9 and 8 is switched off here. There is no call for 9 and 13, which is what
    // lets a knocked-off weapon come to rest on the ground.
    engine::Physics::IgnoreLayerCollision(kFlyingWeaponLayer, kUnitLayer);
}

void ApplyEngineSettings() {
    ApplyLayerCollisions();
    // A hitch of 0.2 s counts as 0.05 s, so a crowd running 20 units a second advances 1.0 in that
    // frame instead of 4.0. The game falls behind the clock rather than catching up.
    engine::Time::SetMaxDelta(kMaxFrameTime);
}

// Each Register call names one type, and the chained Field calls bind a text key to a pointer to
// member. The compiler checks the member but not the text, so renaming a member is caught at build
// time while a changed key silently stops matching the scene files and templates that use it. A
// new member that data should set needs its own Field line.
void RegisterGameComponents() {
    ComponentRegistry::Register<GameInit>("GameInit")
        .Field("ForceEnterGameCd", &GameInit::ForceEnterGameCd)
        .Field("isNext", &GameInit::isNext);
    // The keys repeat the member names letter for letter, "vitory" included. Data has to use the
    // same spelling.
    ComponentRegistry::Register<AudioManager>("AudioManager")
        .Field("tap", &AudioManager::tap)
        .Field("pick", &AudioManager::pick)
        .Field("tab", &AudioManager::tab)
        .Field("ticking", &AudioManager::ticking)
        .Field("dead", &AudioManager::dead)
        .Field("equip", &AudioManager::equip)
        .Field("hit", &AudioManager::hit)
        .Field("gold", &AudioManager::gold)
        .Field("vitory", &AudioManager::vitory)
        .Field("upgrade", &AudioManager::upgrade)
        .Field("delayTime", &AudioManager::delayTime);
    ComponentRegistry::Register<GameManager>("GameManager").Field("playUI", &GameManager::playUI);
    // Registered without fields: scene files can name the component, but this registration gives
    // them no member to set.
    ComponentRegistry::Register<GameScene>("GameScene");
    ComponentRegistry::Register<LevelControl>("LevelControl")
        .Field("celebrate", &LevelControl::celebrate);
    ComponentRegistry::Register<PlayerGroupControl>("PlayerGroupControl")
        .Field("roleMesh", &PlayerGroupControl::roleMesh)
        .Field("range", &PlayerGroupControl::range)
        .Field("groupMaterial", &PlayerGroupControl::groupMaterial)
        .Field("groupType", &PlayerGroupControl::groupType)
        .Field("centerTarget", &PlayerGroupControl::centerTarget)
        .Field("dieFx", &PlayerGroupControl::dieFx)
        .Field("UIText", &PlayerGroupControl::UIText)
        .Field("endZ", &PlayerGroupControl::endZ)
        .Field("startZ", &PlayerGroupControl::startZ)
        .Field("isShootRay", &PlayerGroupControl::isShootRay)
        .Field("limitMaxRoles", &PlayerGroupControl::limitMaxRoles)
        .Field("intervalMutiple", &PlayerGroupControl::intervalMutiple)
        .Field("shakeDuration", &PlayerGroupControl::shakeDuration)
        .Field("moveSpeedRight", &PlayerGroupControl::moveSpeedRight);
    ComponentRegistry::Register<RoleControl>("RoleControl")
        .Field("rolebody", &RoleControl::rolebody)
        .Field("smokeFx", &RoleControl::smokeFx)
        .Field("body", &RoleControl::body)
        .Field("dieFx", &RoleControl::dieFx)
        .Field("wear", &RoleControl::wear)
        .Field("EquipmentList", &RoleControl::EquipmentList)
        .Field("animationEvent", &RoleControl::animationEvent)
        .Field("finalMoveSpeed", &RoleControl::finalMoveSpeed);
    ComponentRegistry::Register<RoleAnimationEvent>("RoleAnimationEvent");
    // Field binds data, whereas this binds a method to an event name in a separate registry.
    // Registering the component above does not do it, so a further event method needs a call of
    // its own here.
    engine::AnimationEvents::Register<RoleAnimationEvent>("AttackStart",
                                                          &RoleAnimationEvent::AttackStart);
    engine::AnimationEvents::Register<RoleAnimationEvent>("AttackEnd",
                                                          &RoleAnimationEvent::AttackEnd);
    ComponentRegistry::Register<RoleDieFxAll>("RoleDieFxAll")
        .Field("DieFxAll", &RoleDieFxAll::DieFxAll);
    // "roleMesh" and "range" are also keys of PlayerGroupControl. They do not clash, because each
    // key is chained to its own type's registration.
    ComponentRegistry::Register<RoleGroup>("RoleGroup")
        .Field("roleMesh", &RoleGroup::roleMesh)
        .Field("roleMaterial", &RoleGroup::roleMaterial)
        .Field("range", &RoleGroup::range)
        .Field("count", &RoleGroup::count);
    ComponentRegistry::Register<Cohesion>("Cohesion")
        .Field("radius", &Cohesion::radius)
        .Field("force", &Cohesion::force)
        .Field("interval", &Cohesion::interval);
    // The three axes are separate keys, so data can set each one without the others.
    ComponentRegistry::Register<FixedFollowCamera>("FixedFollowCamera")
        .Field("freazeX", &FixedFollowCamera::freazeX)
        .Field("freazeY", &FixedFollowCamera::freazeY)
        .Field("freazeZ", &FixedFollowCamera::freazeZ)
        .Field("smoothTime", &FixedFollowCamera::smoothTime);
    ComponentRegistry::Register<Mutiple>("Mutiple")
        .Field("mutiple", &Mutiple::mutiple)
        .Field("doorText", &Mutiple::doorText);
    ComponentRegistry::Register<AddSpeed>("AddSpeed")
        .Field("duration", &AddSpeed::duration)
        .Field("addSpeedMul", &AddSpeed::addSpeedMul);
    ComponentRegistry::Register<Equipment>("Equipment").Field("colliderFx", &Equipment::colliderFx);
    ComponentRegistry::Register<EquipmentControl>("EquipmentControl");
    ComponentRegistry::Register<Rotate>("Rotate");
    ComponentRegistry::Register<Joystick>("Joystick")
        .Field("center", &Joystick::center)
        .Field("knob", &Joystick::knob)
        .Field("range", &Joystick::range)
        .Field("fixedJoystick", &Joystick::fixedJoystick);
    ComponentRegistry::Register<PlayerMove>("PlayerMove")
        .Field("joystick", &PlayerMove::joystick)
        .Field("controller", &PlayerMove::controller)
        .Field("anim", &PlayerMove::anim)
        .Field("speed", &PlayerMove::speed)
        .Field("gravity", &PlayerMove::gravity);
    // The skin number is the index into this list, entry 0 being the starting skin. Reordering the
    // materials in the data therefore changes which skin a stored number gives.
    ComponentRegistry::Register<ShoppingUI>("ShoppingUI").Field("skin1", &ShoppingUI::skin1);
    // These lines follow a different order from the class declaration, which is harmless because
    // each key carries its own member pointer. The members differ in type: progressFill refers to
    // an image, while progressBar refers to a whole scene object.
    ComponentRegistry::Register<PlayUI>("PlayUI")
        .Field("coinText", &PlayUI::coinText)
        .Field("levelText", &PlayUI::levelText)
        .Field("progressFill", &PlayUI::progressFill)
        .Field("tip", &PlayUI::tip)
        .Field("tipTitle", &PlayUI::tipTitle)
        .Field("guide", &PlayUI::guide)
        .Field("levelPanel", &PlayUI::levelPanel)
        .Field("progressBar", &PlayUI::progressBar)
        .Field("join", &PlayUI::join)
        .Field("drop", &PlayUI::drop);
}

}  // namespace game
