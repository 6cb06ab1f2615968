#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>

/** Asks the update server whether a newer version exists and keeps the last answer.

    Results: 1 an update is available and to be reported, 0 no update to report, -1 unknown (no
    connection, a status outside 2xx, or a body that is no XML answer). Only HTTPS addresses are
    contacted; tests may allow plain HTTP through allowPlainHttpForTests.

    One instance per process (the last one constructed is getInstance()). Requests run one at a
    time; the answer fields are read and written under their own lock, since the automatic check
    runs its request on a thread of its own. */
class UpdateChecker : private juce::AsyncUpdater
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

    juce::String getResponseType() const;
    juce::String getLink() const;
    juce::String getUpdateVersion() const;
    juce::String getChangeLog() const;

    /** The check at start-up, once per process and only when isAutomaticCheckDue: after
        automaticCheckDelayMs, on a thread of its own, so no window waits for the server. Its result
        reaches onAutomaticResult on the message thread (by default: an available update is
        announced in an editor on screen). Later calls do nothing. Message thread. */
    void startAutomaticCheck();

    /** Stops a running automatic check (its request is cancelled) and waits for its thread. */
    void stopAutomaticCheck();

    std::function<void (int32_t result)> onAutomaticResult;

    /** How long the start-up check leaves the program alone first. */
    int automaticCheckDelayMs = 5000;

    /** The prompt of an available update in the given editor: "Yes" opens the download link, "No"
        skips this version for later automatic checks. */
    static void announceUpdate (class MainComponent& editor);

    /** Whether an automatic check is due: interval 0 at every start, -1 never, else once the
        stored number of days has passed since "LastUpdateCheck" (absent interval means 1). */
    static bool isAutomaticCheckDue (const juce::PropertiesFile& settings, juce::int64 nowMs);

    /** The "os" parameter: "w" on Windows, "m" on macOS, "l" on Linux. */
    static const char* operatingSystemCode() noexcept;

    /** Test-only: lets addresses with plain "http://" through. */
    static void allowPlainHttpForTests (bool allow) noexcept;

    static constexpr int forcedTimeoutMs = 3000;
    static constexpr int automaticTimeoutMs = 5000;
    static constexpr int maximumBodyBytes = 65536;
    static constexpr const char* programVersion = "1.0.16";

private:
    class AutomaticCheck;

    void handleAsyncUpdate() override;
    void setField (juce::String& field, const juce::String& value);

    bool isAllowedAddress (const juce::String& address) const;
    juce::MemoryBlock readBody (juce::WebInputStream& stream);

    juce::PropertiesFile& settings;
    Addresses addresses;
    juce::String responseType, link, updateVersion, changeLog;
    std::unique_ptr<juce::WebInputStream> stream;
    juce::CriticalSection streamLock, requestLock, fieldLock;
    std::unique_ptr<AutomaticCheck> automaticCheck;
    std::atomic<int32_t> automaticResult { -1 };

    static UpdateChecker* instance;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};

/** Whether a GET stream to the address opens within 2000 ms. */
bool openUrlStream (const juce::URL& url);
