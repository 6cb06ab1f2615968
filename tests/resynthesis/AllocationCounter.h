#pragma once

/** Counts the operator-new allocations made on this thread while it exists. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    long count() const;

    /** False in builds where allocations cannot be counted. */
    static bool isAvailable();
};
