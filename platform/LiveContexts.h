// The objects of one kind alive now, for callbacks that carry one of them as
// an untyped context pointer (a board's callbacks, a gadget's event hook).
// Each object adds itself when it is made and removes itself when it goes; a
// context is only compared with the addresses held here and never used before
// it matched, so a stale or foreign pointer finds nothing.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
class TLiveContexts {
public:
    void add(T* object)
    {
        if (object && !find(object)) objects_.push_back(object);
    }
    void remove(const T* object)
    {
        objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
    }
    // The live object at the context's address, or null.
    T* find(const void* context) const
    {
        if (!context) return nullptr;
        for (T* object : objects_)
            if (static_cast<const void*>(object) == context) return object;
        return nullptr;
    }
    // The live objects in the order they were added.
    const std::vector<T*>& all() const { return objects_; }

private:
    std::vector<T*> objects_;
};
