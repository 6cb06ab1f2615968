#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** Asks the update server whether a newer version exists and keeps the last answer.

    Results: 1 an update is available and to be reported, 0 no update to report, -1 unknown (no
    connection, a status outside 2xx, or a body that is no XML answer). Only HTTPS addresses are
    contacted; tests may allow plain HTTP through allowPlainHttpForTests.

    One instance per process (the last one constructed is getInstance()). Message thread: the
    answer fields have no lock; the lock guards only the replacement of the stream. */
class UpdateChecker
{
public:
    struct Addresses
    {
        juce::String server;        // base address, ending in "/"
        juce::String reachability;  // the product's public web site
    };

    explicit UpdateChecker (juce::PropertiesFile& settings, Addresses addresses = defaultAddresses());
    ~UpdateChecker();

    static UpdateChecker* getInstance() noexcept { return instance; }
    static Addresses defaultAddresses();

    /** Blocks the calling thread for the whole request. */
    int32_t checkForUpdate (bool forced);

    /** One POST with "API" added; the root element of the answer, or null. */
    std::unique_ptr<juce::XmlElement> request (const juce::URL& url, int timeoutMs);

    bool hasInternetConnection() const;

    /** Opens the last offered link in the default browser; nothing without one. */
    void openDownloadLink() const;

    const juce::String& getResponseType() const noexcept  { return responseType; }
    const juce::String& getLink() const noexcept          { return link; }
    const juce::String& getUpdateVersion() const noexcept { return updateVersion; }
    const juce::String& getChangeLog() const noexcept     { return changeLog; }

    /** Whether an automatic check is due: interval 0 at every start, -1 never, else once the
        stored number of days has passed since "LastUpdateCheck" (absent interval means 1). */
    static bool isAutomaticCheckDue (const juce::PropertiesFile& settings, juce::int64 nowMs);

    /** Test-only: lets addresses with plain "http://" through. */
    static void allowPlainHttpForTests (bool allow) noexcept;

    static constexpr int forcedTimeoutMs = 3000;
    static constexpr int automaticTimeoutMs = 5000;
    static constexpr int maximumBodyBytes = 65536;
    static constexpr const char* programVersion = "1.0.16";

private:
    bool isAllowedAddress (const juce::String& address) const;
    juce::MemoryBlock readBody (juce::WebInputStream& stream);

    juce::PropertiesFile& settings;
    Addresses addresses;
    juce::String responseType, link, updateVersion, changeLog;
    std::unique_ptr<juce::WebInputStream> stream;
    juce::CriticalSection streamLock;

    static UpdateChecker* instance;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};

/** Whether a GET stream to the address opens within 2000 ms. */
bool openUrlStream (const juce::URL& url);
