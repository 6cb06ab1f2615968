#pragma once

#include <atomic>
#include <memory>

/** An immutable value that one thread replaces as a whole while others read it without a lock:
    a reader takes the current copy and keeps it as long as it needs, so a replacement never
    changes a value under it. */
template <typename Value>
class AtomicSnapshot
{
public:
    AtomicSnapshot() : current (std::make_shared<const Value>()) {}

    AtomicSnapshot (const AtomicSnapshot&) = delete;
    AtomicSnapshot& operator= (const AtomicSnapshot&) = delete;

    /** Any thread. Never null. */
    std::shared_ptr<const Value> load() const    { return std::atomic_load (&current); }

    void store (Value value)
    {
        std::atomic_store (&current, std::shared_ptr<const Value> (std::make_shared<Value> (std::move (value))));
    }

private:
    std::shared_ptr<const Value> current;
};
