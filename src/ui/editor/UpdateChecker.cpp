/*
 * Queries the update server, either on demand or once from a delayed background thread, and turns
 * the XML answer into a result and a few stored fields. checkForUpdate serialises its requests,
 * request walks through redirects, and readBody collects an answer of bounded size. The automatic
 * thread leaves its result in an atomic and wakes handleAsyncUpdate, which passes it to a callback
 * or prompts in a visible editor. Separate locks cover the running request, the current stream
 * pointer, so that it can be cancelled, and the answer fields.
 */
#include "UpdateChecker.h"

#include "platform/ProductAddresses.h"
#include "ui/editor/MainComponent.h"
#include "ui/editor/MainComponentManager.h"

#include <atomic>

UpdateChecker* UpdateChecker::instance = nullptr;

namespace
{
std::atomic<bool> plainHttpAllowed { false };
}

UpdateChecker::UpdateChecker (juce::PropertiesFile& settingsToUse, Addresses addressesToUse)
    : settings (settingsToUse), addresses (std::move (addressesToUse))
{
    instance = this;
}

/** Waits out the delay, then runs one check that is not forced; stopping cancels the request. */
class UpdateChecker::AutomaticCheck : public juce::Thread
{
public:
    explicit AutomaticCheck (UpdateChecker& c) : juce::Thread ("Update check"), checker (c) {}
    ~AutomaticCheck() override { stopThread (-1); }

    void run() override
    {
        // wait returns true when it is notified before the delay runs out, which is how
        // stopAutomaticCheck ends the thread without a request.
        if (wait (checker.automaticCheckDelayMs) || threadShouldExit())
            return;

        checker.automaticResult = checker.checkForUpdate (false);

        // The result is stored before the message-thread callback is triggered; a check told to
        // stop reports nothing.
        if (! threadShouldExit())
            checker.triggerAsyncUpdate();
    }

private:
    UpdateChecker& checker;
};

UpdateChecker::~UpdateChecker()
{
    // The thread goes first: cancelling the pending update before the thread has ended would let
    // it trigger another one.
    stopAutomaticCheck();
    cancelPendingUpdate();

    if (instance == this)
        instance = nullptr;
}

void UpdateChecker::startAutomaticCheck()
{
    // The thread object is kept after it finishes or is stopped, so a non-null pointer also means
    // the one automatic check was already used.
    if (automaticCheck != nullptr || ! isAutomaticCheckDue (settings, juce::Time::currentTimeMillis()))
        return;

    // The stamp marks the start of an attempt, so a check that fails still counts towards the
    // interval.
    settings.setValue ("LastUpdateCheck", juce::String (juce::Time::currentTimeMillis()));
    automaticCheck = std::make_unique<AutomaticCheck> (*this);
    automaticCheck->startThread();
}

void UpdateChecker::stopAutomaticCheck()
{
    if (automaticCheck == nullptr)
        return;

    // Each step frees the thread from a different place: the flag is set first so that the thread
    // sees it on waking, notify ends the start delay, cancel breaks a blocking transfer, and only
    // then is the thread joined, without a time limit.
    automaticCheck->signalThreadShouldExit();
    automaticCheck->notify();
    {
        const juce::ScopedLock sl (streamLock);
        if (stream != nullptr)
            stream->cancel();
    }
    automaticCheck->stopThread (-1);
}

void UpdateChecker::handleAsyncUpdate()
{
    const auto result = automaticResult.load();

    // A callback receives every result, 0 and -1 included, and replaces the prompt.
    if (onAutomaticResult != nullptr)
    {
        onAutomaticResult (result);
        return;
    }

    if (result != 1)
        return;

    if (auto* manager = MainComponentManager::getInstance())
        for (auto* editor : manager->editors)
            if (editor != nullptr && editor->isShowing())
            {
                announceUpdate (*editor);
                return;
            }
}

void UpdateChecker::announceUpdate (MainComponent& editor)
{
    auto* checker = getInstance();
    if (checker == nullptr)
        return;

    const auto version = checker->getUpdateVersion();
    auto message = "A new version" + (version.isNotEmpty() ? " (" + version + ")" : juce::String()) + " is available.";
    if (const auto log = checker->getChangeLog(); log.isNotEmpty())
        message << "\n\n" << log;
    message << "\n\nOpen the download page? \"No\" skips this version.";

    editor.showInfoWindow (5, "Update Available", message, false, [] (int result, MainComponent*, InfoWindow*)
    {
        // Looked up again instead of captured, so a checker destroyed before the user answers is
        // not touched.
        auto* c = getInstance();
        if (c == nullptr)
            return;

        // Any result other than 1 stores the version as skipped, which checkForUpdate compares
        // later.
        if (result == 1)
            c->openDownloadLink();
        else
            c->settings.setValue ("SkipUpdateVersion", c->getUpdateVersion());
    });
}

juce::String UpdateChecker::getResponseType() const  { const juce::ScopedLock sl (fieldLock); return responseType; }
juce::String UpdateChecker::getLink() const          { const juce::ScopedLock sl (fieldLock); return link; }
juce::String UpdateChecker::getUpdateVersion() const { const juce::ScopedLock sl (fieldLock); return updateVersion; }
juce::String UpdateChecker::getChangeLog() const     { const juce::ScopedLock sl (fieldLock); return changeLog; }

void UpdateChecker::setField (juce::String& field, const juce::String& value)
{
    const juce::ScopedLock sl (fieldLock);
    field = value;
}

UpdateChecker::Addresses UpdateChecker::defaultAddresses()
{
    return { PELINOR_UPDATE_SERVER_ADDRESS, PELINOR_WEB_SITE_ADDRESS };
}

void UpdateChecker::allowPlainHttpForTests (bool allow) noexcept
{
    plainHttpAllowed = allow;
}

bool UpdateChecker::isAllowedAddress (const juce::String& address) const
{
    return address.startsWithIgnoreCase ("https://")
        || (plainHttpAllowed && address.startsWithIgnoreCase ("http://"));
}

int32_t UpdateChecker::checkForUpdate (bool forced)
{
    const auto url = juce::URL (addresses.server + "updateCheck")
                         .withParameter ("os", operatingSystemCode())
                         .withParameter ("version", programVersion);

    // A manual check does not wait for the automatic one: it cancels it.
    if (forced && juce::MessageManager::existsAndIsCurrentThread())
        stopAutomaticCheck();

    // Taken after the automatic check is stopped: holding it earlier could leave the message
    // thread joining a thread that itself waits for this lock.
    const juce::ScopedLock oneRequest (requestLock);
    const auto answer = request (url, forced ? forcedTimeoutMs : automaticTimeoutMs);
    if (answer == nullptr)
        return -1;

    setField (responseType, answer->getStringAttribute ("responseType"));
    // Any other answer leaves the link, version and change log of an earlier offer as they were.
    if (answer->getStringAttribute ("responseType") != "Available")
        return 0;

    setField (link, answer->getStringAttribute ("link"));
    setField (updateVersion, answer->getStringAttribute ("updateVersion"));
    setField (changeLog, answer->getStringAttribute ("changeLog"));

    const auto skipped = settings.getValue ("SkipUpdateVersion");
    // With 2.0 stored as skipped and 2.0 offered, an automatic check gives 0 and a forced one
    // gives 1; the fields are filled either way.
    return (forced || getUpdateVersion() != skipped) ? 1 : 0;
}

std::unique_ptr<juce::XmlElement> UpdateChecker::request (const juce::URL& url, int timeoutMs)
{
    const auto withApi = url.withParameter ("API", "1.0");
    if (! isAllowedAddress (withApi.toString (false)))
    {
        setField (responseType, "ServerUnavailable");
        return nullptr;
    }

    // Redirects are followed here, one hop at a time, so that every hop must pass the address
    // check: the transfer library on its own follows them to any protocol.
    constexpr int maximumRedirects = 5;
    auto target = withApi;
    juce::WebInputStream* current = nullptr;

    for (int hop = 0;; ++hop)
    {
        {
            // The lock covers only the swap, not the transfer, so stopAutomaticCheck can cancel
            // while connect blocks. The raw pointer stays valid because only this loop replaces
            // the stream and checkForUpdate runs one request at a time.
            const juce::ScopedLock sl (streamLock);
            stream = std::make_unique<juce::WebInputStream> (target, true);
            current = stream.get();
        }

        current->withConnectionTimeout (timeoutMs);
        current->withNumRedirectsToFollow (0);

        if (! current->connect (nullptr))
        {
            // A probe of the second address tells an unreachable server from a missing connection.
            setField (responseType, hasInternetConnection() ? "ServerUnavailable" : "NoInternetConnection");
            return nullptr;
        }

        const auto status = current->getStatusCode();
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;

        if (! redirect)
            break;

        const auto location = current->getResponseHeaders().getValue ("Location", {}).trim();
        const auto address = target.toString (false);
        // Scheme and host, up to the first slash after "://". A Location such as "/v2" is appended
        // to it, while one without a leading slash must be a full address to pass the check.
        const auto origin = address.substring (0, address.indexOf (address.indexOf ("://") + 3, "/"));
        const auto next = location.startsWithChar ('/') ? juce::URL (origin + location) : juce::URL (location);

        // hop starts at 0, so redirects at hops 0 to 4 are followed and one at hop 5 is refused:
        // six requests at most.
        if (hop >= maximumRedirects || location.isEmpty() || ! isAllowedAddress (next.toString (false)))
        {
            setField (responseType, "ServerUnavailable");
            return nullptr;
        }

        // The parameters travel in the request body, not in the address, so they have to be added
        // again for the new target.
        target = next.withParameter ("os", operatingSystemCode())
                     .withParameter ("version", programVersion)
                     .withParameter ("API", "1.0");
    }

    // An error page may well be XML; only a successful status counts as an answer.
    const auto status = current->getStatusCode();
    if (status < 200 || status > 299)
    {
        setField (responseType, "ServerUnavailable");
        return nullptr;
    }

    const auto body = readBody (*current);
    if (body.getSize() == 0)
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (body.getData()),
                                                   static_cast<int> (body.getSize())));
}

juce::MemoryBlock UpdateChecker::readBody (juce::WebInputStream& input)
{
    constexpr int maximumEmptyReads = 10;
    constexpr int pauseMs = 200;

    const auto announced = input.getTotalLength();
    // A length above the cap is refused before anything is allocated for it.
    if (announced > maximumBodyBytes)
        return {};

    // An announced length of 100 gives a buffer of 132 bytes, of which at most 100 are filled; an
    // unknown length, reported as -1, reserves the full 65536.
    const auto capacity = announced >= 0 ? static_cast<size_t> (announced) + 32 : static_cast<size_t> (maximumBodyBytes);
    juce::MemoryBlock buffer (capacity);
    size_t used = 0;
    int emptyReads = 0;

    while (! input.isExhausted() && ! input.isError())
    {
        auto wanted = capacity - used;
        if (announced >= 0)
            wanted = juce::jmin (wanted, static_cast<size_t> (announced) - used);
        if (wanted == 0)
        {
            // Full buffer without an announced length: the body is cut off, so no answer.
            if (announced < 0 && ! input.isExhausted())
                return {};
            break;
        }

        const auto got = input.read (static_cast<char*> (buffer.getData()) + used, static_cast<int> (wanted));
        if (got < 0)
            break;
        if (got == 0)
        {
            // The count is not reset by a successful read, so the tenth empty read of the whole
            // body ends it, after nine pauses or 1.8 seconds.
            if (++emptyReads >= maximumEmptyReads)
                break;
            juce::Thread::sleep (pauseMs);
            continue;
        }
        used += static_cast<size_t> (got);
        if (announced >= 0 && used >= static_cast<size_t> (announced))
            break;
    }

    buffer.setSize (used);
    return buffer;
}

bool UpdateChecker::hasInternetConnection() const
{
    return isAllowedAddress (addresses.reachability) && openUrlStream (juce::URL (addresses.reachability));
}

void UpdateChecker::openDownloadLink() const
{
    const auto address = getLink();
    // The link came from the server's answer, so it must pass the same address check as a request.
    if (address.isNotEmpty() && isAllowedAddress (address))
        juce::URL (address).launchInDefaultBrowser();
}

const char* UpdateChecker::operatingSystemCode() noexcept
{
   #if JUCE_WINDOWS
    return "w";
   #elif JUCE_MAC
    return "m";
   #else
    return "l";
   #endif
}

bool UpdateChecker::isAutomaticCheckDue (const juce::PropertiesFile& settings, juce::int64 nowMs)
{
    constexpr juce::int64 msPerDay = 24 * 60 * 60 * 1000;
    const auto interval = settings.getIntValue ("UpdateCheckInterval", 1);
    if (interval < 0)
        return false;
    if (interval == 0 || ! settings.containsKey ("LastUpdateCheck"))
        return true;
    // Compared without a difference, which a stored value far in the past would overflow.
    const auto last = settings.getValue ("LastUpdateCheck").getLargeIntValue();
    // With an interval of 7, the stored time must lie at least 604800000 ms back; exactly that age
    // is already due.
    return last <= nowMs - static_cast<juce::int64> (interval) * msPerDay;
}

bool openUrlStream (const juce::URL& url)
{
    constexpr int timeoutMs = 2000;
    constexpr int redirects = 5;
    // Parameters stay in the address, which keeps this a GET; the stream is closed at once, as
    // only its opening matters.
    return url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                      .withConnectionTimeoutMs (timeoutMs)
                                      .withNumRedirectsToFollow (redirects)) != nullptr;
}
