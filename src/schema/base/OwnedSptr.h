// A handle to an object of its holder's own: a copy of the holder holds a
// copy of the object, made by the object's constructor from a handle, so
// changing what one copy holds leaves the other's as it was.
#pragma once

#include <utility>

#include "schema/base/Sptr.h"

namespace Tessor {

template <typename T>
class OwnedSptr {
public:
    OwnedSptr() = default;
    explicit OwnedSptr(Sptr<T> object) : m_object(std::move(object)) {}
    OwnedSptr(const OwnedSptr& other) : m_object(copyOf(other.m_object)) {}
    // Moved, the object stays the one it is.
    OwnedSptr(OwnedSptr&& other) noexcept = default;
    OwnedSptr& operator=(OwnedSptr&& other) noexcept = default;
    OwnedSptr& operator=(const OwnedSptr& other)
    {
        if (this != &other) {
            m_object = copyOf(other.m_object);
        }
        return *this;
    }
    ~OwnedSptr() = default;

    const Sptr<T>& get() const { return m_object; }

    static Sptr<T> copyOf(const Sptr<T>& object) { return object ? Sptr<T>(new T(object)) : Sptr<T>(); }

private:
    Sptr<T> m_object;
};

}  // namespace Tessor
