/*
 * Tracks each live object in a slot with a unique id and destroys objects in stages. Destroy only
 * queues; DestroyDue moves the delayed ones whose time has come to the doomed list and tears down
 * everything on it. Retire then empties the slot, and Reclaim later deletes the owned objects, so
 * their memory outlives the teardown. The mutex guards the slots, the ids and the retired list,
 * but not the doomed and delayed lists, so calls that touch those must not overlap.
 */
#include "platform/engine/Object.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/Internals.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace Engine {
namespace {

struct DelayedDestruction {
    double Deadline;
    Ref<Object> Target;
};

struct State {
    // Guards the slots, because reflection may construct an object on any thread.
    std::mutex Mutex;
    // A deque, because handles keep pointers to slots and growth at the end does not move the
    // existing ones. Slots are reused but not removed.
    std::deque<Detail::ObjectSlot> Slots;
    std::vector<Detail::ObjectSlot*> FreeSlots;
    int32_t LastId = 0;

    std::vector<Ref<Object>> Doomed;
    /// A heap, soonest first.
    std::vector<DelayedDestruction> Delayed;
    // Owned objects already torn down, waiting for Reclaim to delete them.
    std::vector<std::unique_ptr<Object>> Retired;
    /// Those being reclaimed. The two lists trade places each frame and keep their room, so that a frame that
    /// destroys no more than some frame before it allocates nothing.
    std::vector<std::unique_ptr<Object>> Reclaiming;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

} // namespace

void Detail::ThrowMissingObject(const std::type_info& pointer, bool destroyed) {
    std::string type = Base::FullTypeName(pointer);
    std::erase(type, '*');
    throw Base::NullReferenceException(destroyed ? "The " + type + " has been destroyed but is still being used."
                                                 : "A reference to a " + type + " is not set.");
}

void Detail::ThrowBadCast(const Object& object, const std::type_info& wanted) {
    throw Base::InvalidCastException("A " + Base::FullTypeName(typeid(object)) + " is not a " +
                                     Base::FullTypeName(wanted) + ".");
}

void ObjectTable::Register(Object& object) {
    State& state = Get();
    const std::lock_guard lock(state.Mutex);
    // Ids are not reused, unlike slots, so a handle to an earlier tenant cannot match a later one
    // by its id.
    if (state.LastId == std::numeric_limits<int32_t>::max()) {
        throw Base::OverflowException("There are no instance ids left.");
    }
    if (state.FreeSlots.empty()) {
        state.FreeSlots.push_back(&state.Slots.emplace_back());
    }
    Detail::ObjectSlot* slot = state.FreeSlots.back();
    state.FreeSlots.pop_back();
    slot->Tenant = &object;
    slot->Id = ++state.LastId;
    object.m_Handle.m_Slot = slot;
    object.m_Handle.m_Id = state.LastId;
}

bool ObjectTable::BeginDestroy(Object& object) noexcept {
    return !std::exchange(object.m_Destroying, true);
}

void ObjectTable::Retire(Object& object) {
    if (!object.IsAlive()) {
        return;
    }
    State& state = Get();
    const std::lock_guard lock(state.Mutex);
    Detail::ObjectSlot* slot = object.m_Handle.m_Slot;
    // Ids start at 1, so 0 belongs to no object.
    slot->Id = 0;
    slot->Tenant = nullptr;
    state.FreeSlots.push_back(slot);
    object.m_Destroying = true;
    if (object.m_Owned) {
        state.Retired.emplace_back(&object);
    }
}

void ObjectTable::DestroyNow(Object& object) {
    if (object.m_Destroying) {
        return;
    }
    if (!object.CanBeDestroyedAlone()) {
        return Log::Error("The " + Base::ShortTypeName(typeid(object)) + " '" + object.Name() +
                          "' cannot be destroyed on its own.");
    }
    // Set before the teardown, so that an OnDestroy that destroys its own object again returns at
    // the first test. Retire comes after it, so the hook still finds the object in its slot.
    object.m_Destroying = true;
    object.TearDown();
    Retire(object);
}

void ObjectTable::DestroyDue() {
    State& state = Get();
    while (!state.Delayed.empty() && HasReached(Time::GameTimeAsDouble(), state.Delayed.front().Deadline)) {
        // Moves the soonest entry to the back, where it can be read and popped.
        std::ranges::pop_heap(state.Delayed, std::greater(), &DelayedDestruction::Deadline);
        state.Doomed.push_back(state.Delayed.back().Target);
        state.Delayed.pop_back();
    }
    // The hooks may add to the list.
    for (size_t i = 0; i < state.Doomed.size(); ++i) {
        // By index, since a hook that calls Destroy can make the vector reallocate. What it adds
        // without a delay is destroyed in this same pass.
        DestroyImmediate(state.Doomed[i]);
    }
    state.Doomed.clear();
}

void ObjectTable::Reclaim() {
    State& state = Get();
    {
        // Held only for the swap: a destructor that retires another object takes the same mutex
        // and would deadlock.
        const std::lock_guard lock(state.Mutex);
        if (state.Retired.empty()) {
            return;
        }
        std::swap(state.Retired, state.Reclaiming);
    }
    // A destructor may destroy further objects; they wait for the next frame.
    state.Reclaiming.clear();
}

Object::Object() {
    ObjectTable::Register(*this);
}

Object::~Object() {
    // Cleared first, or Retire could queue an object whose destructor is already running and have
    // it deleted twice.
    m_Owned = false;
    ObjectTable::Retire(*this);
}

void Object::TearDown() {
    // A hook that throws is logged, and the destruction goes on.
    LogExceptions([this] { OnDestroy(); });
}

void Object::RegisterType() {
    Reflect::Class<Object>("Engine.Object")
        .Property("Name", &Object::Name, &Object::SetName)
        .Property("InstanceId", &Object::InstanceId);
}

void Destroy(Object* object, float delay) {
    if (object == nullptr || object->IsBeingDestroyed()) {
        return;
    }
    State& state = Get();
    if (delay > 0) {
        state.Delayed.push_back({Time::GameTimeAsDouble() + delay, object});
        // std::greater turns the usual largest-first heap around, so the front has the earliest
        // deadline.
        std::ranges::push_heap(state.Delayed, std::greater(), &DelayedDestruction::Deadline);
    } else {
        state.Doomed.emplace_back(object);
    }
}

void DestroyImmediate(Object* object) {
    if (object != nullptr) {
        ObjectTable::DestroyNow(*object);
    }
}

Ref<Object> Adopt(std::unique_ptr<Object> object) {
    if (!object || !object->IsAlive()) {
        // An object refused here is deleted by its unique_ptr on return.
        return nullptr;
    }
    ObjectTable::Own(*object);
    return object.release();
}

std::vector<Ref<Object>> AllObjects() {
    std::vector<Ref<Object>> objects;
    const std::lock_guard lock(Get().Mutex);
    for (const Detail::ObjectSlot& slot : Get().Slots) {
        if (slot.Tenant != nullptr) {
            objects.emplace_back(slot.Tenant);
        }
    }
    // Slots are reused out of order: if object 1 of three goes and a new one takes its slot, they
    // read 4, 2, 3. Sorting by id restores the order of creation.
    std::ranges::sort(objects, {}, &Ref<Object>::Id);
    return objects;
}

} // namespace Engine
