#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Our own ARA-style layer: the plug-in side of a host document (model objects, host interfaces,
    the document controller base, the plug-in extension and its roles, and the factory). The ARA
    SDK is not available on this machine, so this layer stands in for it; numbers and names are
    ours unless the plug-in's own configuration fixes them. */
namespace ara
{
    class MusicalContext;
    class RegionSequence;

    /** What the host uses to recognise its own objects; opaque to the plug-in. */
    using HostRef = void*;

    using ApiGeneration = int32_t;

    /** Kinds of content a plug-in can describe or a host can supply. */
    enum class ContentType : int32_t
    {
        notes = 10,
        tempoEntries = 20,
        barSignatures = 21,
        staticTuning = 30,
        keySignatures = 31,
        sheetChords = 32
    };

    /** Content-update flags: each set bit says that scope stayed as it was; 0 means everything
        changed. Two notices for one object combine with a bitwise and, so a scope counts as
        unchanged only while no notice changed it. */
    using ContentUpdateFlags = int32_t;
    namespace ContentUpdate
    {
        constexpr ContentUpdateFlags everythingChanged = 0;
        constexpr ContentUpdateFlags signalUnchanged = 1 << 0;
        constexpr ContentUpdateFlags notesUnchanged = 1 << 1;
        constexpr ContentUpdateFlags timingUnchanged = 1 << 2;
        constexpr ContentUpdateFlags tuningUnchanged = 1 << 3;
        constexpr ContentUpdateFlags harmonicUnchanged = 1 << 4;
        constexpr ContentUpdateFlags allUnchanged = (1 << 5) - 1;
    }

    /** Content grades. */
    enum class ContentGrade : int32_t { initial = 0, detected = 1, adjusted = 2, approved = 3 };

    /** Roles a host assigns to a plug-in instance when it binds it to a document controller. */
    using RoleBits = int32_t;
    namespace Role
    {
        constexpr RoleBits playbackRenderer = 1 << 0;
        constexpr RoleBits editorRenderer = 1 << 1;
        constexpr RoleBits editorView = 1 << 2;
        constexpr RoleBits all = playbackRenderer | editorRenderer | editorView;
    }

    /** Playback transformations a region may ask for. */
    using PlaybackTransformationFlags = int32_t;
    namespace PlaybackTransformation
    {
        constexpr PlaybackTransformationFlags none = 0;
        constexpr PlaybackTransformationFlags timestretch = 1 << 0;
        constexpr PlaybackTransformationFlags timestretchReflectingTempo = 1 << 1;
        constexpr PlaybackTransformationFlags contentBasedFadeAtTail = 1 << 2;
        constexpr PlaybackTransformationFlags contentBasedFadeAtHead = 1 << 3;
    }

    struct Colour
    {
        float red = 0.0f, green = 0.0f, blue = 0.0f;
    };

    struct ContentTimeRange
    {
        double start = 0.0;
        double duration = 0.0;
    };

    /** One note as content readers report it. */
    struct ContentNote
    {
        float frequency = 0.0f;
        int32_t pitchNumber = 0;
        float volume = 0.0f;
        double startPosition = 0.0;
        double attackDuration = 0.0;
        double noteDuration = 0.0;
        double signalDuration = 0.0;
    };

    /** A tempo entry of a musical context: where a quarter position lies in seconds. */
    struct ContentTempoEntry
    {
        double timePosition = 0.0;
        double quarterPosition = 0.0;
    };

    /** A bar signature of a musical context, starting at a quarter position. */
    struct ContentBarSignature
    {
        int32_t numerator = 4;
        int32_t denominator = 4;
        double position = 0.0;
    };

    struct DocumentProperties
    {
        juce::String name;
    };

    struct MusicalContextProperties
    {
        juce::String name;
        int32_t orderIndex = 0;
        bool hasColour = false;
        Colour colour;
    };

    struct RegionSequenceProperties
    {
        bool hasName = false;
        juce::String name;
        int32_t orderIndex = 0;
        MusicalContext* musicalContext = nullptr;   // may be null
        bool hasColour = false;
        Colour colour;
    };

    struct AudioSourceProperties
    {
        juce::String name;
        juce::String persistentId;
        int64_t sampleCount = 0;
        double sampleRate = 44100.0;
        int32_t channelCount = 1;
        bool merits64BitSamples = false;
    };

    struct AudioModificationProperties
    {
        juce::String name;
        juce::String persistentId;
    };

    struct PlaybackRegionProperties
    {
        PlaybackTransformationFlags transformationFlags = PlaybackTransformation::none;
        double startInModificationTime = 0.0;
        double durationInModificationTime = 0.0;
        double startInPlaybackTime = 0.0;
        double durationInPlaybackTime = 0.0;
        RegionSequence* regionSequence = nullptr;   // the sequence the region lies on
        bool hasName = false;
        juce::String name;
        bool hasColour = false;
        Colour colour;
    };

    /** The single record a processing algorithm is described by. */
    struct ProcessingAlgorithmProperties
    {
        size_t structSize = 0;
        juce::String persistentId;
        juce::String name;
    };
}
