/*
 * Runs the update checker against a small HTTP server in the same process and checks what it makes
 * of the replies. A test sets the server's reply, calls checkForUpdate() and compares the result:
 * 1 for an update to offer, 0 for none, -1 when the answer is unusable or absent. The plain HTTP
 * switch is static, so the fixture turns it on before a test and off again afterwards. The
 * automatic check adds a delay, a thread and the message loop, so its tests pump messages before
 * they look at the results. Whether it is due is tested apart from that, with a fixed time.
 */
#include "LocalHttpServer.h"
#include "ScratchSettings.h"
#include "support/MessageLoopWaits.h"

#include "ui/editor/UpdateChecker.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Builds a reply of one element. Type and version are pasted in without escaping, so they must not
// hold quotes or other XML special characters.
juce::String answer (const juce::String& type, const juce::String& version)
{
    return "<update responseType=\"" + type + "\" link=\"https://example.org/get\" updateVersion=\"" + version
         + "\" changeLog=\"Fixes\"/>";
}

class UpdateCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override  { UpdateChecker::allowPlainHttpForTests (true); }
    void TearDown() override { UpdateChecker::allowPlainHttpForTests (false); }

    ScratchSettings scratch;
    juce::PropertiesFile& settings = scratch.properties;
    LocalHttpServer server;
    // Declared last because its initialiser uses the settings and the running server's address.
    // The same address serves as update server and as reachability check, so a failed request can
    // still be told from a missing connection.
    UpdateChecker checker { settings, { server.baseAddress(), server.baseAddress() } };
};

// One reply and what the checker must return for it. The skip version is written to the settings
// for each row, so no row inherits it from the one before.
struct ReplyCase
{
    const char* name;
    LocalHttpServer::Reply reply;
    bool forced;
    const char* skipVersion;
    int32_t expected;
};

// The body is twice the allowed size. With validXml it is also well formed and offers version 9.9,
// so the size is the one reason left to refuse it.
juce::String hugeBody (bool validXml)
{
    juce::String text = "<update responseType=\"Available\" updateVersion=\"9.9\" changeLog=\"";
    text << juce::String::repeatedString ("x", UpdateChecker::maximumBodyBytes * 2);
    text << (validXml ? "\"/>" : "");
    return text;
}
}

TEST_F (UpdateCheckerTest, ServerRepliesGiveTheirResults)
{
    // A skipped version is held back unless the check is forced. The response type is matched by
    // exact case, and a failing status wins over a readable body, as the 404 row shows. The HTML
    // page has an unclosed br and so does not parse as XML. A missing length is no error in
    // itself: a short answer without one is still accepted.
    const std::vector<ReplyCase> cases {
        { "newer version", { "200 OK", answer ("Available", "1.0.17") }, false, "", 1 },
        { "skipped version, not forced", { "200 OK", answer ("Available", "1.0.17") }, false, "1.0.17", 0 },
        { "skipped version, forced", { "200 OK", answer ("Available", "1.0.17") }, true, "1.0.17", 1 },
        { "same version", { "200 OK", "<update responseType=\"UpToDate\"/>" }, true, "", 0 },
        { "lower-case available", { "200 OK", answer ("available", "1.0.17") }, true, "", 0 },
        { "available without version, not forced", { "200 OK", "<u responseType=\"Available\"/>" }, false, "", 0 },
        { "404 with an XML body", { "404 Not Found", answer ("Available", "1.0.17") }, true, "", -1 },
        { "500", { "500 Internal Server Error", "<error/>" }, true, "", -1 },
        { "HTML error page", { "200 OK", "<html><body><p>Bad gateway<br></body></html>" }, true, "", -1 },
        { "empty body", { "200 OK", "" }, true, "", -1 },
        { "huge body with a length", { "200 OK", hugeBody (true) }, true, "", -1 },
        { "huge body without a length", { "200 OK", hugeBody (true), false }, true, "", -1 },
        { "answer without a length", { "200 OK", answer ("Available", "2.0"), false }, true, "", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.setReply (c.reply);
        settings.setValue ("SkipUpdateVersion", c.skipVersion);
        EXPECT_EQ (checker.checkForUpdate (c.forced), c.expected);
    }
}

TEST_F (UpdateCheckerTest, RequestBodyHoldsTheParametersInOrder)
{
    server.setReply ({ "200 OK", answer ("Available", "1.0.17") });
    ASSERT_EQ (checker.checkForUpdate (true), 1);
    // The comparison covers the whole body, so order, separators and spelling of the parameters
    // are fixed. The version sent is 1.0.16, which makes 1.0.17 the newer one in these tests.
    EXPECT_EQ (server.lastBody(), juce::String ("os=") + UpdateChecker::operatingSystemCode() + "&version=1.0.16&API=1.0");
    EXPECT_EQ (checker.getUpdateVersion(), "1.0.17");
    EXPECT_EQ (checker.getChangeLog(), "Fixes");
}

TEST_F (UpdateCheckerTest, AnswerWithoutAnUpdateKeepsTheEarlierLink)
{
    server.setReply ({ "200 OK", answer ("Available", "1.0.17") });
    ASSERT_EQ (checker.checkForUpdate (true), 1);
    // This reply carries another link. The response type follows the latest answer, but link and
    // version stay those of the last offered update.
    server.setReply ({ "200 OK", "<update responseType=\"UpToDate\" link=\"https://other\"/>" });
    EXPECT_EQ (checker.checkForUpdate (true), 0);
    EXPECT_EQ (checker.getResponseType(), "UpToDate");
    EXPECT_EQ (checker.getLink(), "https://example.org/get");
    EXPECT_EQ (checker.getUpdateVersion(), "1.0.17");
}

TEST_F (UpdateCheckerTest, ServerThatNeverAnswersEndsAsUnknown)
{
    LocalHttpServer::Reply hanging;
    hanging.hang = true;
    server.setReply (hanging);
    EXPECT_EQ (checker.checkForUpdate (true), -1);
    // The reachability address still answers, so the server is the one that failed.
    EXPECT_EQ (checker.getResponseType(), "ServerUnavailable");
}

TEST_F (UpdateCheckerTest, PlainHttpIsRefusedWithoutTheTestSwitch)
{
    server.setReply ({ "200 OK", answer ("Available", "1.0.17") });
    // SetUp has turned the switch on, so it is turned off here, after the server and the checker
    // were built with the plain address.
    UpdateChecker::allowPlainHttpForTests (false);
    EXPECT_EQ (checker.checkForUpdate (true), -1);
    // The result -1 alone could also come from a failed request. The empty body shows that nothing
    // was posted.
    EXPECT_TRUE (server.lastBody().isEmpty()) << "the plain address was contacted";
    EXPECT_TRUE (UpdateChecker::defaultAddresses().server.startsWith ("https://"));
    EXPECT_TRUE (UpdateChecker::defaultAddresses().server.endsWith ("/"));
}

TEST_F (UpdateCheckerTest, RedirectsMustStayOnAllowedAddresses)
{
    // The redirect's own body is a valid offer, so a checker that read it instead of following the
    // location would return 1. The server gives the same reply to any path, so "/updateCheck"
    // leads back to itself until the hop limit ends it.
    struct Case { const char* name; const char* location; };
    const std::vector<Case> cases {
        { "to a local file", "file:///etc/passwd" },
        { "to another protocol", "ftp://127.0.0.1/update" },
        { "without a place", "" },
        { "in a circle, beyond the hop limit", "/updateCheck" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer::Reply reply { "302 Found", answer ("Available", "1.0.17") };
        reply.extraHeaders = juce::String ("Location: ") + c.location + "\r\n";
        server.setReply (reply);
        EXPECT_EQ (checker.checkForUpdate (true), -1);
        EXPECT_EQ (checker.getResponseType(), "ServerUnavailable");
    }
}

// The current time is passed in, so the limits can be tested exactly without a clock.
TEST (UpdateCheckDue, IntervalAndLastCheckDecide)
{
    constexpr juce::int64 day = 24 * 60 * 60 * 1000;
    constexpr juce::int64 now = 100 * day;
    struct Case { const char* interval; juce::int64 last; bool hasLast; bool due; };
    // Without an interval one day applies, and the limit is inclusive: half a day is too early,
    // exactly one day is due. "0" is due at once and "-1" is not, even with no earlier check. A
    // last check in the future is not due. With the smallest 64-bit value as last check, now -
    // last would overflow, yet the check must count as due.
    const std::vector<Case> cases {
        { nullptr, now - day / 2, true, false }, { nullptr, now - day, true, true },
        { "0", now, true, true }, { "-1", 0, false, false }, { "7", now - 6 * day, true, false },
        { "7", now - 7 * day, true, true }, { "3", 0, false, true }, { "1", now + day, true, false },
        { "1", std::numeric_limits<juce::int64>::min(), true, true }, { "1", std::numeric_limits<juce::int64>::max(), true, false },
    };
    for (const auto& c : cases)
    {
        ScratchSettings scratch;
        auto& settings = scratch.properties;
        // A null interval leaves the key out altogether, which tests the default. The last check
        // is left out in the same way when hasLast is false.
        if (c.interval != nullptr)
            settings.setValue ("UpdateCheckInterval", c.interval);
        if (c.hasLast)
            settings.setValue ("LastUpdateCheck", juce::String (c.last));
        EXPECT_EQ (UpdateChecker::isAutomaticCheckDue (settings, now), c.due)
            << (c.interval ? c.interval : "absent") << " " << c.last;
    }
}

namespace
{
/** The start-up check against the local server; its result arrives through the message loop. */
class AutomaticUpdateCheckThreads : public UpdateCheckerTest
{
protected:
    void SetUp() override
    {
        // The base version must run as well, as it allows the plain HTTP address of the local
        // server.
        UpdateCheckerTest::SetUp();
        checker.automaticCheckDelayMs = 0;
        // The callback runs on the message thread, the one that also runs the test, so the vector
        // needs no lock.
        checker.onAutomaticResult = [this] (int32_t r) { results.push_back (r); };
    }

    bool runMessagesUntilAResult()
    {
        return MessageLoopWaits::runUntil ([this] { return ! results.empty(); });
    }

    /** For checks that no check runs: a wrong start would reach the local server and report back
        within a few milliseconds, so a bounded stretch of the loop shows its absence (a positive
        condition to wait for does not exist). */
    static void runMessagesForAWhile()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<int32_t> results;
};
}

TEST_F (AutomaticUpdateCheckThreads, RunsOnceWhenDueAndReportsOnTheMessageThread)
{
    server.setReply ({ "200 OK", answer ("Available", "1.0.17") });
    checker.startAutomaticCheck();
    ASSERT_TRUE (runMessagesUntilAResult()) << "the automatic check never reported";

    ASSERT_EQ (results, std::vector<int32_t> { 1 });
    EXPECT_EQ (checker.getUpdateVersion(), "1.0.17");
    EXPECT_TRUE (settings.containsKey ("LastUpdateCheck")) << "the next start waits for the interval";

    // The stored time is noted before the second start. An unchanged value shows that nothing
    // began, and the stretch of message loop afterwards shows that nothing reports late.
    const auto lastCheck = settings.getValue ("LastUpdateCheck");
    checker.startAutomaticCheck();
    EXPECT_EQ (settings.getValue ("LastUpdateCheck"), lastCheck) << "no second check was started";
    runMessagesForAWhile();
    EXPECT_EQ (results.size(), 1u) << "once per process";
}

TEST_F (AutomaticUpdateCheckThreads, NeverWhenTheIntervalSaysNeverOrNotYet)
{
    // A negative lastCheckAgoMs means that no last check is written. In the second row 3,600,000
    // ms have passed of the 86,400,000 that an interval of one day needs.
    struct Case { const char* name; int interval; juce::int64 lastCheckAgoMs; };
    const Case cases[] = { { "never", -1, -1 }, { "checked an hour ago, daily", 1, 3600 * 1000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.setValue ("UpdateCheckInterval", c.interval);
        if (c.lastCheckAgoMs >= 0)
            settings.setValue ("LastUpdateCheck", juce::String (juce::Time::currentTimeMillis() - c.lastCheckAgoMs));

        const auto lastCheck = settings.getValue ("LastUpdateCheck");
        checker.startAutomaticCheck();
        EXPECT_EQ (settings.getValue ("LastUpdateCheck"), lastCheck) << "no check was started";
        runMessagesForAWhile();
        EXPECT_TRUE (results.empty());
        EXPECT_TRUE (server.lastBody().isEmpty()) << "the server was never asked";
    }
}

TEST_F (AutomaticUpdateCheckThreads, AManualCheckCancelsAWaitingAutomaticOne)
{
    server.setReply ({ "200 OK", answer ("Available", "1.0.17") });
    // A delay of a minute keeps the automatic check waiting while the manual one runs. With the
    // fixture's delay of 0 it could finish first and report.
    checker.automaticCheckDelayMs = 60 * 1000;
    checker.startAutomaticCheck();

    EXPECT_EQ (checker.checkForUpdate (true), 1);
    // The manual check waited for the automatic one's thread: whatever it posted is queued now.
    ASSERT_TRUE (MessageLoopWaits::runPostedMessages());
    EXPECT_TRUE (results.empty()) << "the automatic check ended without asking";
}
