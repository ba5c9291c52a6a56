// engine/core — position, rotation and scale of a scene object, and the hierarchy.
//
// Every scene object has exactly one Transform (its first component). World values are computed on
// demand from the parent chain and cached until something above changes. Coordinates: +x right,
// +y up, +z forward; Euler angles in degrees, applied z, then x, then y.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
public:
    Transform() = default;
    ~Transform() override;

    // Local values (relative to the parent).
    const glm::vec3& LocalPosition() const { return localPosition_; }
    const glm::quat& LocalRotation() const { return localRotation_; }
    const glm::vec3& LocalScale() const { return localScale_; }
    glm::vec3 LocalEulerAngles() const;
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalEulerAngles(const glm::vec3& degrees);
    void SetLocalScale(const glm::vec3& s);

    // World values.
    glm::vec3 Position() const;
    glm::quat Rotation() const;
    glm::vec3 EulerAngles() const;
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    void SetEulerAngles(const glm::vec3& degrees);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    const glm::mat4& LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;  // rotation only
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;

    void Translate(const glm::vec3& delta, Space space = Space::Self);
    void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void LookAt(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));

    // Hierarchy. With `worldPositionStays` the world position, rotation and scale are kept and
    // the local values recomputed; without it the local values are kept. Refused with an error
    // (nothing changes) when `parent` is this transform or below it, while the object or
    // `parent` is in a tree whose destruction calls run (see Destroy), and from the object's own
    // activation calls when the move would activate or deactivate it again (as SetActive).
    Transform* Parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return children_; }
    // A descendant by a path of names separated by "/" ("Canvas/ImageBG"); nullptr when absent.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    Transform* Root();

    // Rises every time the world matrix of this transform may have changed (its own values or an
    // ancestor's). Systems that mirror transforms (physics bodies) compare it to skip idle ones.
    uint64_t WorldVersion() const { return worldVersion_; }

private:
    void MarkDirty();
    void DetachFromParent();

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable glm::mat4 world_{1.0f};
    // Kept with the matrix: a deep unit would otherwise walk its ancestors for every read.
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScale_{1.0f};
    mutable bool dirty_ = true;
    // Set when a child's world matrix is computed, cleared when the children are marked: false
    // means every child, and so everything below, is dirty already.
    bool cleanChild_ = false;
    uint64_t worldVersion_ = 1;

    friend class SceneObject;
    friend class Engine;
};

}  // namespace engine
