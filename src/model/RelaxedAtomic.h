#pragma once

#include <atomic>
#include <type_traits>

/** Indivisible loads and stores of plain values with relaxed ordering.

    Edits write curve values on the message thread while the render threads read them; every such
    access goes through these two functions, so no reader ever sees a torn value and the accesses
    are not data races. They act on ordinary objects (a float inside a std::vector), which is what
    std::atomic_ref does from C++20 on; in C++17 the compiler's atomic built-ins give the same
    operation, and the sanitizers see them as atomic accesses. */
template <typename Value>
Value loadRelaxed (const Value& location) noexcept
{
    static_assert (std::is_trivially_copyable_v<Value> && std::is_default_constructible_v<Value>);
    static_assert (__atomic_always_lock_free (sizeof (Value), nullptr), "needs a lock-free size");

   #if defined (__cpp_lib_atomic_ref)
    return std::atomic_ref<Value> (const_cast<Value&> (location)).load (std::memory_order_relaxed);
   #elif defined (__GNUC__) || defined (__clang__)
    Value result {};
    __atomic_load (&location, &result, __ATOMIC_RELAXED);
    return result;
   #else
    #error "relaxed atomic access to plain objects needs std::atomic_ref or the GNU atomic built-ins"
   #endif
}

template <typename Value>
void storeRelaxed (Value& location, Value value) noexcept
{
    static_assert (std::is_trivially_copyable_v<Value>);
    static_assert (__atomic_always_lock_free (sizeof (Value), nullptr), "needs a lock-free size");

   #if defined (__cpp_lib_atomic_ref)
    std::atomic_ref<Value> (location).store (value, std::memory_order_relaxed);
   #elif defined (__GNUC__) || defined (__clang__)
    __atomic_store (&location, &value, __ATOMIC_RELAXED);
   #else
    #error "relaxed atomic access to plain objects needs std::atomic_ref or the GNU atomic built-ins"
   #endif
}

/** A scalar that one thread changes while others read it: relaxed atomic, but copyable, so that the
    records holding it keep their value semantics (a copy takes the current value). */
template <typename Value>
class RelaxedAtomic
{
public:
    RelaxedAtomic() noexcept = default;
    RelaxedAtomic (Value initial) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

    RelaxedAtomic& operator= (Value newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator Value() const noexcept { return load(); }

    Value load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (Value newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<Value> value {};
};
