// A value read and written from several threads that copies as the value
// it holds when its owner is copied whole.
#pragma once

#include <atomic>

namespace Tessor {

template <typename T>
class AtomicValue {
public:
    explicit AtomicValue(T value) : m_value(value) {}
    AtomicValue(const AtomicValue& other) : m_value(other.load()) {}
    AtomicValue& operator=(const AtomicValue& other)
    {
        store(other.load());
        return *this;
    }
    ~AtomicValue() = default;

    T load() const { return m_value.load(); }
    void store(T value) { m_value.store(value); }

private:
    std::atomic<T> m_value;
};

}  // namespace Tessor
