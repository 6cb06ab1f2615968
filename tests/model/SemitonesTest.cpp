/*
 * Checks the conversion of semitones to frequency ratios and of note numbers to pitch classes.
 */
#include "model/Semitones.h"

#include <gtest/gtest.h>

TEST (Semitones, AnOctaveDoublesTheFrequencyInEitherPrecision)
{
    struct Case
    {
        double semitones;
        float ratio;
    };

    // 2^(7/12) and 2^(-1/12) worked out to nine digits.
    for (const auto& c : { Case { 0.0, 1.0f }, Case { 12.0, 2.0f }, Case { -12.0, 0.5f }, Case { 24.0, 4.0f },
                           Case { 7.0, 1.49830708f }, Case { -1.0, 0.943874313f }, Case { 6.0, 1.41421356f } })
    {
        // Called once with double and once with float, so both precisions must give the same
        // ratio.
        EXPECT_FLOAT_EQ (semitoneRatio (c.semitones), c.ratio) << c.semitones;
        EXPECT_FLOAT_EQ (semitoneRatio (static_cast<float> (c.semitones)), c.ratio) << c.semitones;
    }
}

TEST (Semitones, PitchClassesRepeatEveryOctaveAlsoBelowZero)
{
    struct Case
    {
        int32_t note, pitchClass;
    };

    // The remainder in C++ keeps the sign, so -13 % 12 is -1; the class must be 11.
    for (const auto& c : { Case { 60, 0 }, Case { 69, 9 }, Case { 11, 11 }, Case { 0, 0 }, Case { -1, 11 }, Case { -12, 0 },
                           Case { -13, 11 }, Case { 127, 7 } })
        EXPECT_EQ (pitchClassOf (c.note), c.pitchClass) << c.note;
}
