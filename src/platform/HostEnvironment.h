#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Which host runs the plug-in and through which wrapper, by the framework's named enumerators.
    Everything host-specific asks here, so that tests can stand in for hosts that do not run on
    this machine (the numbers behind the enumerators change between framework versions; only the
    names are compared). */
class HostEnvironment
{
public:
    using HostType = juce::PluginHostType::HostType;
    using WrapperType = juce::AudioProcessor::WrapperType;

    HostEnvironment() = default;
    HostEnvironment (HostType host, WrapperType wrapper) noexcept : hostType (host), wrapperType (wrapper) {}

    /** The environment in force: the one a test installed, else what the framework detects. */
    static HostEnvironment current();

    bool isLogicOrGarageBand() const noexcept;
    bool isSteinbergHost() const noexcept;
    bool isAax() const noexcept { return wrapperType == WrapperType::wrapperType_AAX; }

    /** The framework 7.0.5 has no host type for LUNA: it is told by the host's file name. */
    bool isLuna() const noexcept { return luna; }

    HostType hostType = HostType::UnknownHost;
    WrapperType wrapperType = WrapperType::wrapperType_Undefined;
    bool luna = false;

    /** Installs an environment for its lifetime (tests); scopes nest. Message thread. */
    class ScopedOverride;

private:
    static const HostEnvironment* override;
};

class HostEnvironment::ScopedOverride
{
public:
    explicit ScopedOverride (HostEnvironment environment);
    ~ScopedOverride();

private:
    HostEnvironment installed;
    const HostEnvironment* previous = nullptr;
    JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
};
