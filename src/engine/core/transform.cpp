#include "engine/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/scene_object.h"

namespace engine {

Transform::~Transform() = default;

glm::vec3 Transform::LocalEulerAngles() const { return EulerFromQuat(localRotation_); }

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalEulerAngles(const glm::vec3& d) { SetLocalRotation(QuatFromEuler(d)); }
void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    MarkDirty();
}

const glm::mat4& Transform::LocalToWorld() const {
    if (dirty_) {
        // translate * rotate * scale, built directly: the columns of the rotation scaled, then
        // the position. Every moving unit of a crowd computes this each step.
        const glm::mat3 r = glm::mat3_cast(localRotation_);
        const glm::mat4 local(glm::vec4(r[0] * localScale_.x, 0.0f),
                              glm::vec4(r[1] * localScale_.y, 0.0f),
                              glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
        if (parent_) {
            world_ = parent_->LocalToWorld() * local;
            worldRotation_ = parent_->worldRotation_ * localRotation_;
            worldScale_ = parent_->worldScale_ * localScale_;
        } else {
            world_ = local;
            worldRotation_ = localRotation_;
            worldScale_ = localScale_;
        }
        dirty_ = false;
        if (parent_) parent_->cleanChild_ = true;
    }
    return world_;
}

glm::mat4 Transform::WorldToLocal() const {
    const glm::mat4& m = LocalToWorld();
    const glm::vec3& s = worldScale_;
    if (s.x != 0.0f && s.y != 0.0f && s.z != 0.0f) return glm::inverse(m);
    // A scale of 0 somewhere up the chain flattens the space: the matrix has no inverse, and a
    // general inverse of it is NaN, which would stick in whatever local value is made from it.
    // Each level undoes its own place, turn and scale (0 along an axis of scale 0, where every
    // point maps onto the parent) after its parent's; levels with no 0 below them invert as
    // usual. A turned object between a flattened parent and this one keeps its axes apart.
    const glm::vec3& ls = localScale_;
    const glm::vec3 inv(ls.x != 0.0f ? 1.0f / ls.x : 0.0f, ls.y != 0.0f ? 1.0f / ls.y : 0.0f,
                        ls.z != 0.0f ? 1.0f / ls.z : 0.0f);
    const glm::mat3 rt = glm::transpose(glm::mat3_cast(localRotation_));
    const glm::mat3 a(rt[0] * inv, rt[1] * inv, rt[2] * inv);  // inverse scale times rotation
    const glm::vec3 t = -(a * localPosition_);
    const glm::mat4 own(glm::vec4(a[0], 0.0f), glm::vec4(a[1], 0.0f), glm::vec4(a[2], 0.0f),
                        glm::vec4(t, 1.0f));
    return parent_ ? own * parent_->WorldToLocal() : own;
}

glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorld()[3]); }

glm::quat Transform::Rotation() const {
    LocalToWorld();
    return worldRotation_;
}

glm::vec3 Transform::EulerAngles() const { return EulerFromQuat(Rotation()); }

glm::vec3 Transform::LossyScale() const {
    LocalToWorld();
    return worldScale_;
}

void Transform::SetPosition(const glm::vec3& p) {
    SetLocalPosition(parent_ ? glm::vec3(parent_->WorldToLocal() * glm::vec4(p, 1.0f)) : p);
}

void Transform::SetRotation(const glm::quat& q) {
    SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

void Transform::SetEulerAngles(const glm::vec3& d) { SetRotation(QuatFromEuler(d)); }

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetRotation(q);
    SetPosition(p);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return Rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(Rotation()) * d;
}
glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

void Transform::Translate(const glm::vec3& delta, Space space) {
    SetPosition(Position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const glm::vec3& euler, Space space) {
    const glm::quat r = QuatFromEuler(euler);
    if (space == Space::Self) {
        SetLocalRotation(localRotation_ * r);
    } else {
        SetRotation(r * Rotation());
    }
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 dir = target - Position();
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(QuatLookRotation(dir, up));
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[index];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty()) continue;
        const Transform* next = nullptr;
        for (const Transform* c : cur->children_) {
            if (c->Owner()->Name() == name) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return Owner()->SiblingIndexAmongRoots();
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) {
        Owner()->SetSiblingIndexAmongRoots(index);
        return;
    }
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == ancestor) return true;
    }
    return false;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::MarkDirty() {
    // Iterative walk over a reused stack: a moving crowd parent marks hundreds of units every
    // frame, and a deep hierarchy must not blow the call stack. Main thread only, so one shared
    // stack serves; a nested call (none today) would simply use its own region of it.
    // Already dirty: its subtree is dirty too (a world matrix is only computed after its
    // parent's) and its version has risen since anyone last read it, so there is nothing to do.
    // An animator setting every part of a rig each frame lands here.
    if (dirty_) return;
    static std::vector<Transform*> stack;
    const size_t base = stack.size();
    stack.push_back(this);
    while (stack.size() > base) {
        Transform* t = stack.back();
        stack.pop_back();
        // The same holds for every dirty transform below.
        if (t->dirty_) continue;
        t->dirty_ = true;
        ++t->worldVersion_;
        // Only a child whose matrix was read since its last mark can be clean; the others, and
        // all below them, are dirty still (a crowd's rigs when nothing draws them).
        if (!t->cleanChild_) continue;
        t->cleanChild_ = false;
        for (Transform* c : t->children_) stack.push_back(c);
    }
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    SceneObject* obj = Owner();
    if (parent && parent->IsChildOf(this)) {
        log::Error("cannot put \"{}\" under \"{}\": that is the object itself or below it",
                   ObjectPath(*obj), ObjectPath(*parent->Owner()));
        return;
    }
    // A tree whose OnDisable/OnDestroy calls are running is deleted as it stands when they end:
    // what got calls with it cannot leave, a live object cannot join it (it would be deleted
    // without its calls). What was made during it, with no calls, may move within it.
    const bool intoDeleting = parent && parent->Owner()->deleting_;
    if (obj->deleting_ && !(obj->stillborn_ && intoDeleting)) {
        log::Error("cannot move \"{}\": it is being destroyed", ObjectPath(*obj));
        return;
    }
    if (intoDeleting && !obj->deleting_) {
        log::Error("cannot put \"{}\" under \"{}\": that is being destroyed", ObjectPath(*obj),
                   ObjectPath(*parent->Owner()));
        return;
    }
    // A move from the object's own activation calls that switched it again would bring the
    // opposite calls, which could move it back, until the stack ran out (as SetActive).
    if (obj->activating_) {
        const bool parentActive = parent ? parent->Owner()->activeInHierarchy_ : true;
        const bool nowActive = parentActive && obj->activeSelf_;
        if (nowActive != obj->activeInHierarchy_) {
            log::Error("SetParent on \"{}\" refused: it is being activated or deactivated already, "
                       "and the move would switch it again",
                       ObjectPath(*obj));
            return;
        }
    }
    glm::vec3 wp{}, ws{};
    glm::quat wr{};
    if (worldPositionStays) {
        wp = Position();
        wr = Rotation();
        ws = LossyScale();
    }
    obj->BeforeParentChange();
    DetachFromParent();
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(this);
    }
    if (worldPositionStays) {
        if (parent_) {
            localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * wr);
            const glm::vec3 ps = parent_->LossyScale();
            localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0,
                                    ps.z != 0 ? ws.z / ps.z : 0);
            localPosition_ = glm::vec3(parent_->WorldToLocal() * glm::vec4(wp, 1.0f));
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    MarkDirty();
    obj->AfterParentChange();
}

}  // namespace engine
