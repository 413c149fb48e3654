/*
 * Serves HTTP replies from one background thread: run takes a connection, and serve reads one
 * request, records it, picks the reply and writes it before the connection is dropped. The test's
 * thread and the server thread share the reply, the responder and the recorded requests, so one
 * mutex guards all three. Waiting is done in short slices with a look at the thread's exit flag
 * between them, so that destruction need not sit out a slow reply.
 */
#include "PlanServiceSimulator.h"

namespace ztest
{
    juce::String PlanServiceSimulator::Request::header (const juce::String& name) const
    {
        for (const auto& line : headerLines)
            if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return {};
    }

    PlanServiceSimulator::PlanServiceSimulator() : juce::Thread ("plan service simulator")
    {
        // Port 0 asks the system for a free port. It is read back before the thread starts, so
        // port() no longer changes once the constructor returns; it stays 0 when listening fails.
        if (listener.createListener (0, "127.0.0.1"))
            boundPort = listener.getBoundPort();
        startThread();
    }

    PlanServiceSimulator::~PlanServiceSimulator()
    {
        // The thread has to end within this body, because the members it works on are destroyed
        // right after it. The flag goes up first so that pause, sendAll and serve give up early.
        signalThreadShouldExit();
        listener.close();
        stopThread (10000);
    }

    void PlanServiceSimulator::setReply (const Reply& r)
    {
        const std::lock_guard<std::mutex> guard (lock);
        reply = r;
    }

    void PlanServiceSimulator::setResponder (std::function<Reply (const Request&)> r)
    {
        const std::lock_guard<std::mutex> guard (lock);
        responder = std::move (r);
    }

    std::vector<PlanServiceSimulator::Request> PlanServiceSimulator::requests() const
    {
        // Hands out a copy, which the caller can walk while the server thread goes on adding. A
        // request is recorded before its reply is sent, so a client that has its answer finds its
        // request here.
        const std::lock_guard<std::mutex> guard (lock);
        return received;
    }

    PlanServiceSimulator::Reply PlanServiceSimulator::answer (const juce::String& modelText)
    {
        auto* part = new juce::DynamicObject();
        // The var takes shared ownership of the new object, so nothing here is deleted by hand.
        juce::var partVar (part);
        part->setProperty ("type", "text");
        part->setProperty ("text", modelText);
        auto* root = new juce::DynamicObject();
        juce::var rootVar (root);
        root->setProperty ("id", "msg_sim");
        root->setProperty ("type", "message");
        root->setProperty ("content", juce::Array<juce::var> { partVar });
        return canned (200, juce::JSON::toString (rootVar, true).toStdString());
    }

    PlanServiceSimulator::Reply PlanServiceSimulator::canned (int status, const std::string& body)
    {
        Reply r;
        r.status = status;
        r.body = body;
        // Content-Length and Connection are not set here, since serve writes both itself.
        r.headers.add ("Content-Type: application/json");
        return r;
    }

    PlanServiceSimulator::Reply PlanServiceSimulator::redirect (const juce::String& location)
    {
        Reply r;
        r.status = 302;
        r.headers.add ("Location: " + location);
        r.body = "moved";
        return r;
    }

    int PlanServiceSimulator::closedPort()
    {
        juce::StreamingSocket probe;
        if (! probe.createListener (0, "127.0.0.1"))
            return 9;
        const int port = probe.getBoundPort();
        probe.close();
        return port;
    }

    bool PlanServiceSimulator::pause (int ms)
    {
        const auto until = juce::Time::getMillisecondCounterHiRes() + ms;
        while (juce::Time::getMillisecondCounterHiRes() < until)
        {
            if (threadShouldExit())
                return false;
            // With 50 ms left this sleeps 20, 20 and then about 10. The lower limit of 1 matters
            // at the end, where a remainder of 0.4 ms would be cut to 0 and the loop would spin.
            juce::Thread::sleep (juce::jlimit (1, 20, (int) (until - juce::Time::getMillisecondCounterHiRes())));
        }
        return true;
    }

    bool PlanServiceSimulator::sendAll (juce::StreamingSocket& client, const void* data, size_t size)
    {
        const auto* p = static_cast<const char*> (data);
        while (size > 0)
        {
            if (threadShouldExit() || client.waitUntilReady (false, 200) < 0)
                return false;
            // A write may take less than it is offered, so pointer and size move on by the count
            // returned.
            const int sent = client.write (p, (int) juce::jmin (size, (size_t) 65536));
            if (sent <= 0)
                return false;
            p += sent;
            size -= (size_t) sent;
        }
        return true;
    }

    void PlanServiceSimulator::run()
    {
        while (! threadShouldExit())
        {
            // Accepting blocks, so it is tried only once a connection is pending; the timeout
            // brings the loop back to the exit flag.
            if (listener.waitUntilReady (true, 100) <= 0)
                continue;
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client != nullptr)
                serve (*client);
        }
    }

    void PlanServiceSimulator::serve (juce::StreamingSocket& client)
    {
        // The request: header lines up to the blank line, then Content-Length bytes of body.
        std::string data;
        size_t headerEnd = std::string::npos;
        size_t wanted = 0;
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        char buffer[4096];
        for (;;)
        {
            if (headerEnd == std::string::npos)
            {
                headerEnd = data.find ("\r\n\r\n");
                if (headerEnd != std::string::npos)
                {
                    const auto head = juce::String (data.substr (0, headerEnd));
                    for (const auto& line : juce::StringArray::fromLines (head))
                        if (line.startsWithIgnoreCase ("content-length:"))
                            wanted = (size_t) line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
                }
            }
            // The 4 is the length of the "\r\n\r\n" itself: with headerEnd at 60 and a
            // Content-Length of 10, 74 bytes are needed. Without that header, wanted stays 0 and
            // the request ends at the blank line.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + wanted)
                break;
            if (threadShouldExit() || juce::Time::getMillisecondCounter() > deadline)
                return;
            const int ready = client.waitUntilReady (true, 100);
            if (ready < 0)
                return;
            if (ready == 0)
                continue;
            // The false makes read return what has arrived instead of waiting for a full buffer,
            // which a short request would never fill.
            const int n = client.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return;
            data.append (buffer, (size_t) n);
        }

        Request request;
        const auto lines = juce::StringArray::fromLines (juce::String (data.substr (0, headerEnd)));
        const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");
        request.method = requestLine[0];
        request.path = requestLine[1];
        for (int i = 1; i < lines.size(); ++i)
            request.headerLines.add (lines[i]);
        request.body = juce::String::fromUTF8 (data.data() + headerEnd + 4, (int) wanted);

        Reply r;
        std::function<Reply (const Request&)> respond;
        {
            // The responder is copied here and called after the lock is released, so it may itself
            // call setReply or requests, which take the same non-recursive mutex.
            const std::lock_guard<std::mutex> guard (lock);
            received.push_back (request);
            r = reply;
            respond = responder;
        }
        if (respond != nullptr)
            r = respond (request);

        if (r.delayMs > 0 && ! pause (r.delayMs))
            return;

        // Filler takes precedence over both body and dripping.
        const auto bodySize = r.fillerBytes > 0 ? (juce::uint64) r.fillerBytes : (juce::uint64) r.body.size();
        juce::String head;
        head << "HTTP/1.1 " << r.status << (r.status == 200 ? " OK" : " Status") << "\r\n";
        for (const auto& h : r.headers)
            head << h << "\r\n";
        head << "Content-Length: " << juce::String ((juce::int64) bodySize) << "\r\nConnection: close\r\n\r\n";
        if (! sendAll (client, head.toRawUTF8(), head.getNumBytesAsUTF8()))
            return;

        if (r.fillerBytes > 0)
        {
            // One block is sent repeatedly, so a huge body needs little memory: 150000 bytes go
            // out as 65536, 65536 and 18928.
            const std::string filler (65536, 'x');
            for (juce::uint64 sent = 0; sent < bodySize;)
            {
                const auto piece = (size_t) juce::jmin ((juce::uint64) filler.size(), bodySize - sent);
                if (! sendAll (client, filler.data(), piece))
                    return;
                sent += piece;
            }
        }
        else if (r.dripBytes > 0)
        {
            // A body of 10 bytes with dripBytes 4 goes out as 4, 4 and 2, with a pause after each
            // piece, the last included.
            for (size_t at = 0; at < r.body.size(); at += (size_t) r.dripBytes)
            {
                if (! sendAll (client, r.body.data() + at, juce::jmin ((size_t) r.dripBytes, r.body.size() - at)))
                    return;
                if (! pause (r.dripEveryMs))
                    return;
            }
        }
        else if (! sendAll (client, r.body.data(), r.body.size()))
        {
            return;
        }
        // Let the client read to the end before the connection closes.
        for (int i = 0; i < 50 && ! threadShouldExit(); ++i)
            if (client.waitUntilReady (true, 20) != 0)
                break;
    }
}
