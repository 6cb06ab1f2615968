#pragma once

#include "model/RelaxedAtomic.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

/** A per-frame curve that edits change in place while render threads read it.

    The values live in a plain contiguous vector, so the shared helpers that take a
    std::vector<float> can read them, but element access is split by thread:

    - operator[] is a relaxed atomic load: any thread may call it at any time;
    - set() and add() are relaxed atomic stores: only the one writing thread (the message thread)
      calls them, and they never change the size;
    - values() is a plain view for that writing thread (its plain reads cannot race with its own
      stores) and must not be used on a render thread;
    - the size changes (assign, resize, push_back, clear) only while no render thread can reach
      the curve: while the source is built, or under the editor's render locks.

    There is deliberately no mutable element reference, so an edit cannot write a value without
    going through an indivisible store. */
template <typename Value>
class FrameCurve
{
public:
    FrameCurve() = default;
    explicit FrameCurve (std::vector<Value> initial) : values_ (std::move (initial)) {}
    FrameCurve (size_t count, Value initial) : values_ (count, initial) {}

    size_t size() const noexcept                  { return values_.size(); }
    bool empty() const noexcept                   { return values_.empty(); }

    Value operator[] (size_t index) const noexcept { return loadRelaxed (values_[index]); }
    void set (size_t index, Value value) noexcept  { storeRelaxed (values_[index], value); }
    void add (size_t index, Value delta) noexcept  { set (index, values_[index] + delta); }

    /** Writes every value of an equally long vector in place (cancelling a preview from its backup). */
    void setAll (const std::vector<Value>& source) noexcept
    {
        const auto count = std::min (source.size(), values_.size());
        for (size_t i = 0; i < count; ++i)
            set (i, source[i]);
    }

    /** Plain view for the writing thread only. */
    const std::vector<Value>& values() const noexcept { return values_; }
    const Value* data() const noexcept               { return values_.data(); }

    void assign (std::vector<Value> newValues)     { values_ = std::move (newValues); }
    void assign (size_t count, Value value)        { values_.assign (count, value); }
    void resize (size_t count, Value value = {})   { values_.resize (count, value); }
    void push_back (Value value)                   { values_.push_back (value); }
    void clear() noexcept                          { values_.clear(); }

private:
    std::vector<Value> values_;
};
