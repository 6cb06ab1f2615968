#include "model/EngineGeometry.h"

#include <gtest/gtest.h>

// The messages that name the supported range are built from the limits; their text is fixed.
TEST (EngineGeometry, RateRangeTextsOfTheMessages)
{
    EXPECT_EQ (EngineGeometry::rateRangeInHertz(), "8000 Hz to 384000 Hz");
    EXPECT_EQ (EngineGeometry::rateRangeInKilohertz(), "8 kHz to 384 kHz");
}

TEST (EngineGeometry, SizesDoubleOnlyAbove60Kilohertz)
{
    struct Case { double rate; int32_t block, hop; };

    for (const auto& c : { Case { 8000.0, 4096, 256 }, Case { 48000.0, 4096, 256 }, Case { 60000.0, 4096, 256 },
                           Case { 60000.5, 8192, 512 }, Case { 96000.0, 8192, 512 } })
    {
        EXPECT_EQ (EngineGeometry::blockSizeFor (c.rate), c.block) << c.rate;
        EXPECT_EQ (EngineGeometry::hopSizeFor (c.rate), c.hop) << c.rate;
    }
}
