/*
 * Runs a small HTTP server inside the test process, with one thread accepting connections and one
 * more for each connection. A handler thread reads the request, copies the configured reply under
 * the mutex, stores the request body and writes the answer. Tests set the reply and read the last
 * body from their own thread, so both go through that mutex. Destruction signals the stop event,
 * closes the listener and then joins the threads.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <sys/socket.h>

#include <mutex>
#include <thread>
#include <vector>

/** A plain-HTTP server on 127.0.0.1 for one test: every request to a path other than "/" gets the
    configured reply; "/" always answers 200 (the reachability address). A hanging reply accepts the
    request and sends nothing until the server is destroyed. */
class LocalHttpServer
{
public:
    struct Reply
    {
        juce::String statusLine = "200 OK";
        juce::String body;
        bool announceLength = true;
        bool hang = false;
        // Inserted unchanged before the final blank line of the head, so a missing CRLF would run
        // into the next header.
        juce::String extraHeaders {};   // whole lines, each ending in CRLF
    };

    LocalHttpServer()
    {
        // Port 0 lets the system pick a free port, which baseAddress() reads back.
        listener.createListener (0, "127.0.0.1");
        // Started in the body, when all members exist, including those declared after the thread.
        acceptor = std::thread ([this] { acceptLoop(); });
    }

    ~LocalHttpServer()
    {
        // Signalled first, so that a handler holding a hanging reply wakes and can be joined.
        stopping.signal();
        listener.close();
        // Joined before the loop below, because the accept thread appends to handlers.
        acceptor.join();
        for (auto& t : handlers)
            t.join();
    }

    juce::String baseAddress() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/"; }

    void setReply (Reply r)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        reply = std::move (r);
    }

    juce::String lastBody() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return body;
    }

private:
    void acceptLoop()
    {
        while (! stopping.wait (0))
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;
            handlers.emplace_back ([this, c = std::shared_ptr<juce::StreamingSocket> (std::move (client))] { serve (*c); });
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        const auto request = readRequest (client);
        const auto isReachability = request.startsWith ("GET / ");
        Reply r;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Copied under the lock, so a later setReply() does not touch an answer already under
            // way.
            r = isReachability ? Reply {} : reply;
            if (! isReachability)
                body = request.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
        }
        if (r.hang && ! isReachability)
        {
            stopping.wait (-1);
            return;
        }
        // The length must count UTF-8 bytes, not characters: a body of "é" announces 2.
        const auto bytes = r.body.toStdString();
        juce::String head = "HTTP/1.1 " + r.statusLine + "\r\nContent-Type: text/xml\r\nConnection: close\r\n" + r.extraHeaders;
        if (r.announceLength)
            head << "Content-Length: " << juce::String ((juce::int64) bytes.size()) << "\r\n";
        head << "\r\n";
        write (client, head.toStdString());
        write (client, bytes);
        client.close();
    }

    static juce::String readRequest (juce::StreamingSocket& client)
    {
        std::string text;
        char chunk[4096];
        for (;;)
        {
            const auto headerEnd = text.find ("\r\n\r\n");
            if (headerEnd != std::string::npos)
            {
                const auto head = juce::String (text.substr (0, headerEnd));
                const auto lengthAt = head.indexOfIgnoreCase ("Content-Length:");
                const auto length = lengthAt < 0 ? 0 : head.substring (lengthAt + 15).getIntValue();
                // With the blank line at offset 100 and a length of 20, the request is complete at
                // 124 bytes.
                if (text.size() >= headerEnd + 4 + (size_t) length)
                    return juce::String (text);
            }
            // After five silent seconds the partial text is used as the request.
            if (client.waitUntilReady (true, 5000) != 1)
                return juce::String (text);
            const auto got = client.read (chunk, sizeof (chunk), false);
            if (got <= 0)
                return juce::String (text);
            text.append (chunk, (size_t) got);
        }
    }

    // Sent without the broken-pipe signal: a client that stops reading a huge body closes the
    // connection under the write, and the signal would end the whole test program.
    static void write (juce::StreamingSocket& client, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            const auto n = ::send (client.getRawSocketHandle(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += (size_t) n;
        }
    }

    juce::StreamingSocket listener;
    // Manual reset: once signalled it stays so, releasing every waiting handler and the accept
    // loop.
    juce::WaitableEvent stopping { true };
    std::thread acceptor;
    std::vector<std::thread> handlers;
    mutable std::mutex mutex;
    Reply reply;
    juce::String body;
};
