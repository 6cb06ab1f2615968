#pragma once

#include <juce_core/juce_core.h>

/** Every colour the views and look-and-feels paint with, as ARGB values for juce::Colour (and for
    the brightness scaling that takes them as numbers). Greys are named by their level, "Alpha" adds the opacity
    byte: grey28Alpha66 is 0x66282828. */
struct Palette
{
    // Greys, dark to light; translucent ones after their opaque level.
    static constexpr juce::uint32 blackAlpha99 = 0x99000000;
    static constexpr juce::uint32 blackAlpha80 = 0x80000000;
    static constexpr juce::uint32 transparentBlack = 0x00000000;
    static constexpr juce::uint32 grey0A = 0xff0a0a0a;
    static constexpr juce::uint32 grey0AAlphaD9 = 0xd90a0a0a;
    static constexpr juce::uint32 grey0E = 0xff0e0e0e;
    static constexpr juce::uint32 grey10 = 0xff101010;
    static constexpr juce::uint32 grey14 = 0xff141414;
    static constexpr juce::uint32 grey14Alpha73 = 0x73141414;
    static constexpr juce::uint32 grey16 = 0xff161616;
    static constexpr juce::uint32 grey18 = 0xff181818;
    static constexpr juce::uint32 grey19 = 0xff191919;
    static constexpr juce::uint32 grey19Alpha5C = 0x5c191919;
    static constexpr juce::uint32 grey19Alpha4C = 0x4c191919;
    static constexpr juce::uint32 grey1A = 0xff1a1a1a;
    static constexpr juce::uint32 grey1C = 0xff1c1c1c;
    static constexpr juce::uint32 grey1E = 0xff1e1e1e;
    static constexpr juce::uint32 grey1EAlphaD9 = 0xd91e1e1e;
    static constexpr juce::uint32 grey1EAlpha00 = 0x001e1e1e;
    static constexpr juce::uint32 grey20 = 0xff202020;
    static constexpr juce::uint32 grey20AlphaC0 = 0xc0202020;
    static constexpr juce::uint32 grey21 = 0xff212121;
    static constexpr juce::uint32 grey22 = 0xff222222;
    static constexpr juce::uint32 grey23 = 0xff232323;
    static constexpr juce::uint32 grey23AlphaBF = 0xbf232323;
    static constexpr juce::uint32 grey23Alpha40 = 0x40232323;
    static constexpr juce::uint32 grey24 = 0xff242424;
    static constexpr juce::uint32 grey24AlphaE6 = 0xe6242424;
    static constexpr juce::uint32 grey25AlphaA6 = 0xa6252525;
    static constexpr juce::uint32 grey26 = 0xff262626;
    static constexpr juce::uint32 grey27 = 0xff272727;
    static constexpr juce::uint32 grey28 = 0xff282828;
    static constexpr juce::uint32 grey28AlphaE6 = 0xe6282828;
    static constexpr juce::uint32 grey28AlphaCC = 0xcc282828;
    static constexpr juce::uint32 grey28AlphaBF = 0xbf282828;
    static constexpr juce::uint32 grey28Alpha66 = 0x66282828;
    static constexpr juce::uint32 grey29 = 0xff292929;
    static constexpr juce::uint32 grey2A = 0xff2a2a2a;
    static constexpr juce::uint32 grey2B = 0xff2b2b2b;
    static constexpr juce::uint32 grey2C = 0xff2c2c2c;
    static constexpr juce::uint32 grey2D = 0xff2d2d2d;
    static constexpr juce::uint32 grey2E = 0xff2e2e2e;
    static constexpr juce::uint32 grey2F = 0xff2f2f2f;
    static constexpr juce::uint32 grey30 = 0xff303030;
    static constexpr juce::uint32 grey30AlphaD9 = 0xd9303030;
    static constexpr juce::uint32 grey31 = 0xff313131;
    static constexpr juce::uint32 grey32 = 0xff323232;
    static constexpr juce::uint32 grey34 = 0xff343434;
    static constexpr juce::uint32 grey35 = 0xff353535;
    static constexpr juce::uint32 grey37 = 0xff373737;
    static constexpr juce::uint32 grey39 = 0xff393939;
    static constexpr juce::uint32 grey3C = 0xff3c3c3c;
    static constexpr juce::uint32 grey3D = 0xff3d3d3d;
    static constexpr juce::uint32 grey3E = 0xff3e3e3e;
    static constexpr juce::uint32 grey41 = 0xff414141;
    static constexpr juce::uint32 grey4B = 0xff4b4b4b;
    static constexpr juce::uint32 grey50 = 0xff505050;
    static constexpr juce::uint32 grey50AlphaCC = 0xcc505050;
    static constexpr juce::uint32 grey5FAlphaCC = 0xcc5f5f5f;
    static constexpr juce::uint32 grey64 = 0xff646464;
    static constexpr juce::uint32 grey64AlphaCC = 0xcc646464;
    static constexpr juce::uint32 grey6C = 0xff6c6c6c;
    static constexpr juce::uint32 grey6E = 0xff6e6e6e;
    static constexpr juce::uint32 grey78 = 0xff787878;
    static constexpr juce::uint32 grey82 = 0xff828282;
    static constexpr juce::uint32 grey8C = 0xff8c8c8c;
    static constexpr juce::uint32 grey96AlphaCC = 0xcc969696;
    static constexpr juce::uint32 grey99 = 0xff999999;
    static constexpr juce::uint32 greyA0 = 0xffa0a0a0;
    static constexpr juce::uint32 greyA0Alpha1A = 0x1aa0a0a0;
    static constexpr juce::uint32 greyAA = 0xffaaaaaa;
    static constexpr juce::uint32 greyAAAlphaE6 = 0xe6aaaaaa;
    static constexpr juce::uint32 greyAF = 0xffafafaf;
    static constexpr juce::uint32 greyB4 = 0xffb4b4b4;
    static constexpr juce::uint32 greyB9 = 0xffb9b9b9;
    static constexpr juce::uint32 greyB9AlphaE6 = 0xe6b9b9b9;
    static constexpr juce::uint32 greyBE = 0xffbebebe;
    static constexpr juce::uint32 greyBEAlphaD9 = 0xd9bebebe;
    static constexpr juce::uint32 greyC8 = 0xffc8c8c8;
    static constexpr juce::uint32 greyC8Alpha33 = 0x33c8c8c8;
    static constexpr juce::uint32 greyC8Alpha1A = 0x1ac8c8c8;
    static constexpr juce::uint32 greyD2 = 0xffd2d2d2;
    static constexpr juce::uint32 greyD7 = 0xffd7d7d7;
    static constexpr juce::uint32 greyDC = 0xffdcdcdc;
    static constexpr juce::uint32 greyDCAlphaB2 = 0xb2dcdcdc;
    static constexpr juce::uint32 greyE6 = 0xffe6e6e6;
    static constexpr juce::uint32 greyE6AlphaCC = 0xcce6e6e6;
    static constexpr juce::uint32 greyE6Alpha59 = 0x59e6e6e6;
    static constexpr juce::uint32 greyEB = 0xffebebeb;
    static constexpr juce::uint32 greyF0 = 0xfff0f0f0;
    static constexpr juce::uint32 greyF0AlphaE6 = 0xe6f0f0f0;
    static constexpr juce::uint32 greyF0AlphaBF = 0xbff0f0f0;
    static constexpr juce::uint32 greyF5 = 0xfff5f5f5;
    static constexpr juce::uint32 greyF5AlphaF2 = 0xf2f5f5f5;
    static constexpr juce::uint32 greyFA = 0xfffafafa;
    static constexpr juce::uint32 greyFAAlpha59 = 0x59fafafa;
    static constexpr juce::uint32 white = 0xffffffff;

    // Colours.
    static constexpr juce::uint32 darkTeal = 0xff1e3a40;
    static constexpr juce::uint32 deepBlue = 0xff1e3cf0;
    static constexpr juce::uint32 deepRed = 0xffb40a0a;
    static constexpr juce::uint32 harmonyRed = 0xffc83c46;   // the harmony timeline
    static constexpr juce::uint32 iconRose = 0xffd04a6a;   // the note head of the program icon
    static constexpr juce::uint32 meterGreen = 0xcc1eb45a;   // the volume meter, quiet to loud
    static constexpr juce::uint32 meterRed = 0xccc81428;
    static constexpr juce::uint32 meterYellow = 0xccfafa5a;
    static constexpr juce::uint32 naturalRow = 0xff3b3a41;   // rows of natural notes behind the pitch lines
    static constexpr juce::uint32 paleLavender = 0xffc8c8dc;
    static constexpr juce::uint32 redoBlue = 0xff6464f0;   // the redo marks of the history
    static constexpr juce::uint32 sharpRow = 0xff333338;   // rows of sharp notes
    static constexpr juce::uint32 slateGrey = 0xff55555a;
    static constexpr juce::uint32 teal = 0xff4fb3bf;   // the about panel accent
    static constexpr juce::uint32 undoRed = 0xffdc5064;   // the undo marks of the history
    static constexpr juce::uint32 violet = 0xff6e32dc;
    static constexpr juce::uint32 warmBlack = 0xff191414;
};
