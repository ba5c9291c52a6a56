// engine/physics — walks of our contact trees: every pair of leaves, one of each tree, whose
// boxes overlap. Internal to engine/physics.
#pragma once

#include <type_traits>
#include <utility>
#include <vector>
#if defined(__SSE__)
#include <immintrin.h>
#endif

#include "engine/physics/physics_internal.h"

namespace engine::physics_detail {

// The two kinds of tree a pair walk reads: Bullet's own nodes, and the packed copy of a tree
// at rest (children after their parent in one array).
struct DbvtNodes {
    using Node = btDbvtNode;
    static bool Leaf(const Node* n) { return n->isleaf(); }
    static const Node* First(const Node* n) { return n->childs[0]; }
    static const Node* Second(const Node* n) { return n->childs[1]; }
    static ColliderProxy* Data(const Node* n) { return static_cast<ColliderProxy*>(n->data); }
};
struct PackedNodes {
    using Node = PackedTree::Node;
    static bool Leaf(const Node* n) { return n->data != nullptr; }
    static const Node* First(const Node* n) { return n + 1; }
    static const Node* Second(const Node* n) { return n + n->second; }
    static ColliderProxy* Data(const Node* n) { return n->data; }
};

inline float Extent(const btDbvtVolume& v) {
    const btVector3 e = v.Lengths();
    return e.x() + e.y() + e.z();
}

// Box overlap without a branch per axis: the walk's outcomes are close to coin flips.
inline bool Overlap(const btDbvtVolume& a, const btDbvtVolume& b) {
#if !defined(__SSE__)
    // Phones (ARM): the plain test; the compiler makes it branch-free where it can.
    const btVector3 &amin = a.Mins(), &amax = a.Maxs(), &bmin = b.Mins(), &bmax = b.Maxs();
    return (amin.x() <= bmax.x()) & (bmin.x() <= amax.x()) & (amin.y() <= bmax.y()) &
           (bmin.y() <= amax.y()) & (amin.z() <= bmax.z()) & (bmin.z() <= amax.z());
#else
    const __m128 amin = _mm_loadu_ps(a.Mins().m_floats), amax = _mm_loadu_ps(a.Maxs().m_floats);
    const __m128 bmin = _mm_loadu_ps(b.Mins().m_floats), bmax = _mm_loadu_ps(b.Maxs().m_floats);
    const __m128 apart = _mm_or_ps(_mm_cmplt_ps(bmax, amin), _mm_cmplt_ps(amax, bmin));
    return (_mm_movemask_ps(apart) & 7) == 0;
#endif
}

// Calls `leaves(a, b)` for every pair of leaves, one of each tree, whose boxes overlap (pairs of
// distinct leaves when both roots are the same tree). Of two internal nodes the larger one is
// split, so a small subtree is not tested against every child of a large one. Pairs on the stack
// are known to overlap; both children of a split node are tested together, written to the stack
// either way and kept only when they overlap, and the children of a kept node are fetched ahead:
// the walk is bound by unpredictable branches and loads of scattered nodes.
template <class A, class B, class Leaves>
void CollideTrees(const typename A::Node* r0, const typename B::Node* r1,
                  std::vector<std::pair<const void*, const void*>>& stack, Leaves&& leaves) {
    using NA = typename A::Node;
    using NB = typename B::Node;
    constexpr bool kSame = std::is_same_v<A, B>;
    if (!r0 || !r1) return;
    if (stack.size() < 64) stack.resize(64);
    size_t depth = 0;
    const auto push = [&](const NA* x, const NB* y) {
        bool keep;
        if constexpr (kSame) {
            keep = static_cast<const void*>(x) == static_cast<const void*>(y) ||
                   Overlap(x->volume, y->volume);
        } else {
            keep = Overlap(x->volume, y->volume);
        }
        if (!A::Leaf(x)) {
            __builtin_prefetch(A::First(x));
            __builtin_prefetch(A::Second(x));
        }
        if (!B::Leaf(y)) {
            __builtin_prefetch(B::First(y));
            __builtin_prefetch(B::Second(y));
        }
        stack[depth] = {x, y};
        depth += keep;
    };
    push(r0, r1);
    while (depth > 0) {
        --depth;
        const auto* a = static_cast<const NA*>(stack[depth].first);
        const auto* b = static_cast<const NB*>(stack[depth].second);
        if (depth + 4 > stack.size()) stack.resize(2 * stack.size());
        const bool al = A::Leaf(a), bl = B::Leaf(b);
        if constexpr (kSame) {
            if (static_cast<const void*>(a) == static_cast<const void*>(b)) {
                if (!al) {
                    push(A::First(a), A::First(a));
                    push(A::Second(a), A::Second(a));
                    push(A::First(a), A::Second(a));
                }
                continue;
            }
        }
        if (al && bl) {
            leaves(A::Data(a), B::Data(b));
        } else if (!al && (bl || Extent(a->volume) >= Extent(b->volume))) {
            push(A::First(a), b);
            push(A::Second(a), b);
        } else {
            push(a, B::First(b));
            push(a, B::Second(b));
        }
    }
}

// Every overlapping pair of leaves of the listed bucket pairs; a tree at rest is read from its
// packed copy.
template <class Leaves>
void World::WalkBucketPairs(const std::vector<std::pair<int, int>>& pairs, Leaves&& leaves) {
    for (const auto& [i, j] : pairs) {
        const btDbvtNode* ri = trees_[i].m_root;
        const btDbvtNode* rj = trees_[j].m_root;
        const PackedTree::Node* pi = packed_[i].Root();
        const PackedTree::Node* pj = packed_[j].Root();
        if (i == j) {
            CollideTrees<DbvtNodes, DbvtNodes>(ri, rj, treeStack_, leaves);
        } else if (pi && pj) {
            CollideTrees<PackedNodes, PackedNodes>(pi, pj, treeStack_, leaves);
        } else if (pj) {
            CollideTrees<DbvtNodes, PackedNodes>(ri, pj, treeStack_, leaves);
        } else if (pi) {
            CollideTrees<DbvtNodes, PackedNodes>(rj, pi, treeStack_, leaves);
        } else {
            CollideTrees<DbvtNodes, DbvtNodes>(ri, rj, treeStack_, leaves);
        }
    }
}

}  // namespace engine::physics_detail
