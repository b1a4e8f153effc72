/*
 * Runs CHttpClient::Exchange against a local CTestHttpServer and checks both the returned
 * EHttpError and the bytes the server received. The tests cover ordinary request and answer
 * framing with a size limit, address, connect and time-out failures, cancellation through an
 * eventfd, answers that end when the peer falls silent, and CHttpNameLookup with a resolver that
 * never returns. Each test starts from Patient() options and tightens only the limit it means to
 * trigger.
 */
#include "net/HttpClient.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

// Long time-outs, so that on a slow machine only the limit a test sets on purpose can fire.
SHttpClientOptions Patient() {
    SHttpClientOptions options;
    options.m_connectTimeoutMs = 10000;
    options.m_receiveTimeoutMs = 10000;
    options.m_totalTimeoutMs = 30000;
    return options;
}

// The server's copy of the request is compared with this string byte for byte, so Exchange must
// send the request exactly as given.
const std::string kRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

TEST(HttpClientTest, ExchangesOneRequestAndAnswer) {
    const struct {
        const char* name;
        STestReply reply;
        // Becomes m_maxResponseBytes for the row.
        std::size_t limit;
        EHttpError error;
        int status;
        std::string body;
    } cases[] = {
        {"sized, kept open",
         {TestHttpOk("picture"), true},
         524288,
         EHttpError::None,
         200,
         "picture"},
        {"ended by close",
         {"HTTP/1.0 200 OK\r\n\r\nwhole"},
         524288,
         EHttpError::None,
         200,
         "whole"},
        // Only a 2xx answer has a body worth reading.
        {"error page, kept open",
         {"HTTP/1.1 404 No\r\nContent-Length: 99\r\n\r\nnot", true},
         524288,
         EHttpError::None,
         404,
         ""},
        {"exactly the limit", {TestHttpOk("0123456789")}, 75, EHttpError::None, 200, "0123456789"},
        {"bare bytes", {"\xff\xd8 raw"}, 524288, EHttpError::None, 0, "\xff\xd8 raw"},
        {"one byte over the limit", {TestHttpOk("0123456789")}, 74, EHttpError::TooLarge, 0, ""},
        {"garbled head", {"HTTP/1.1 abc\r\n\r\n"}, 524288, EHttpError::Malformed, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHttpServer server([&](const std::string&, int) { return c.reply; });
        SHttpClientOptions options = Patient();
        options.m_maxResponseBytes = c.limit;
        if (c.reply.holdOpen)
            options.m_receiveTimeoutMs = 2000; // waiting for a close fails, not passes slowly
        CHttpResponse response;
        EXPECT_EQ(CHttpClient(options).Exchange("127.0.0.1", server.Port(), kRequest, response),
                  c.error)
            << HttpErrorText(c.error);
        // Each row's server must see exactly this one request, including rows where the client
        // fails.
        ASSERT_TRUE(server.WaitForRequests(1));
        EXPECT_EQ(server.Requests()[0], kRequest);
        if (c.error == EHttpError::None) {
            EXPECT_EQ(response.Status(), c.status);
            EXPECT_EQ(response.Body(), c.body);
        }
    }
}

TEST(HttpClientTest, FailsClearlyWithoutAPeer) {
    CHttpResponse response;
    for (const auto& [host, port] :
         {std::pair<std::string, int>{"", 80}, {"127.0.0.1", 0}, {"127.0.0.1", 65536}}) {
        EXPECT_EQ(CHttpClient(Patient()).Exchange(host, port, kRequest, response),
                  EHttpError::BadAddress)
            << host << ":" << port;
    }
    EXPECT_EQ(CHttpClient(Patient()).Exchange("127.0.0.1", ClosedTestPort(), kRequest, response),
              EHttpError::Connect);

    // A server that accepts and reads but never replies or closes.
    CTestHttpServer silent([](const std::string&, int) { return STestReply{"", true}; });
    SHttpClientOptions options = Patient();
    options.m_receiveTimeoutMs = 200;
    EXPECT_EQ(CHttpClient(options).Exchange("127.0.0.1", silent.Port(), kRequest, response),
              EHttpError::Timeout);
}

// The owner of a worker stops it through the cancel descriptor, long before
// any time-out, whether the exchange waits for a name or for an answer.
TEST(HttpClientTest, ACancelDescriptorEndsTheExchangeAtOnce) {
    CTestHttpServer silent([](const std::string&, int) { return STestReply{"", true}; });
    SHttpClientOptions options = Patient();
    options.m_receiveTimeoutMs = 120000;
    options.m_totalTimeoutMs = 120000;
    CHttpResponse response;

    // The eventfd starts with a count of 1, so it is readable before Exchange begins. The name
    // "localhost" makes this case cover cancellation while a name is still being resolved.
    const int cancelled = ::eventfd(1, EFD_CLOEXEC); // readable from the start
    ASSERT_GE(cancelled, 0);
    options.m_cancelFd = cancelled;
    EXPECT_EQ(CHttpClient(options).Exchange("localhost", silent.Port(), kRequest, response),
              EHttpError::Cancelled);
    ::close(cancelled);

    const int cancel = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(cancel, 0);
    options.m_cancelFd = cancel;
    // The owner signals cancel only after the server has the request, so the client is already
    // waiting for the answer.
    std::thread owner([&] {
        // Once the request is in, the client waits for an answer that never comes.
        EXPECT_TRUE(silent.WaitForRequests(1));
        eventfd_write(cancel, 1);
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(CHttpClient(options).Exchange("127.0.0.1", silent.Port(), kRequest, response),
              EHttpError::Cancelled);
    // 60 s is half of the 120 s time-outs, so passing this check proves the cancel ended the wait
    // and not a time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 60s) << "waited for the time-out";
    owner.join();
    ::close(cancel);
}

// A camera that keeps the connection open after an answer without a length
// has still sent it; the caller is handed what arrived to judge.
TEST(HttpClientTest, AnAnswerEndedBySilenceKeepsWhatArrived) {
    // Exchange still reports Timeout here. The caller has to consult EndedBySilence to learn that
    // the bytes form a usable answer.
    const struct {
        const char* name;
        std::string bytes;
        bool ended;
        std::string body;
    } cases[] = {
        {"unsized", "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n\r\npicture", true, "picture"},
        {"bare", "\xff\xd8 raw", true, "\xff\xd8 raw"},
        {"sized, short", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\npicture", false, ""},
        {"head not ended", "HTTP/1.1 200 OK\r\nContent-Type: ima", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHttpServer server([&](const std::string&, int) { return STestReply{c.bytes, true}; });
        SHttpClientOptions options = Patient();
        options.m_receiveTimeoutMs = 1000;
        CHttpResponse response;
        EXPECT_EQ(CHttpClient(options).Exchange("127.0.0.1", server.Port(), kRequest, response),
                  EHttpError::Timeout);
        EXPECT_EQ(response.EndedBySilence(), c.ended);
        if (c.ended) {
            EXPECT_EQ(response.Body(), c.body);
        }
    }
}

// Counts this process's threads as the entries of /proc/self/task, skipping "." and "..". It
// returns 0 if the directory cannot be opened.
int ThreadCount() {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        ::closedir(tasks);
    }
    return count;
}

// A name server that answers only when told to, as a hung one does; its
// answer is 127.0.0.1.
class CHangingNameServer {
public:
    HttpLookupFunction Function() {
        return [state = m_state](const char*, const char* service, const addrinfo* hints,
                                 addrinfo** result) {
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                // Counting and notifying before blocking lets Calls() wake as soon as a lookup has
                // started.
                ++state->calls;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->released; });
            }
            addrinfo numeric = *hints;
            numeric.ai_flags |= AI_NUMERICHOST | AI_NUMERICSERV;
            return ::getaddrinfo("127.0.0.1", service, &numeric, result);
        };
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    // Waits until at least one lookup has begun; the count then.
    int Calls() {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        // Waits at most 20 s and then returns whatever the count is, so a lookup that never starts
        // fails the test instead of hanging it.
        m_state->changed.wait_for(lock, 20s, [&] { return m_state->calls > 0; });
        return m_state->calls;
    }

private:
    struct SState {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int calls = 0;
    };
    std::shared_ptr<SState> m_state = std::make_shared<SState>();
};

// getaddrinfo cannot be interrupted: every exchange that gives up on a hung
// name server must not leave one more thread behind.
TEST(HttpClientTest, AHangingNameServerHoldsOneLookupThread) {
    CTestHttpServer server([](const std::string&, int) { return STestReply{TestHttpOk("pic")}; });
    CHangingNameServer nameServer;
    CHttpNameLookup lookup(nameServer.Function());
    SHttpClientOptions options = Patient();
    // 20 ms bounds the name lookup too, so every exchange below gives up with Timeout while the
    // resolver is held.
    options.m_connectTimeoutMs = 20;
    options.m_nameLookup = &lookup;

    const int before = ThreadCount();
    // Twenty exchanges across two host names, each of which gives up while the same lookup is
    // still out.
    for (const char* host : {"camera.test", "other.test"}) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            CHttpResponse response;
            EXPECT_EQ(CHttpClient(options).Exchange(host, server.Port(), kRequest, response),
                      EHttpError::Timeout)
                << host;
        }
    }
    // At most one thread may be added: the one blocked in the held lookup.
    EXPECT_LE(ThreadCount(), before + 1);
    // While one lookup is out, no further lookup is started, even for a different host name.
    EXPECT_EQ(nameServer.Calls(), 1) << "a lookup was started while one was out";
    EXPECT_TRUE(lookup.Pending());

    // Once the name server answers, the next exchange gets that answer.
    nameServer.Release();
    // With the resolver released, this exchange gets its address from the lookup already under
    // way, without calling the resolver again.
    options.m_connectTimeoutMs = 10000;
    CHttpResponse response;
    EXPECT_EQ(CHttpClient(options).Exchange("camera.test", server.Port(), kRequest, response),
              EHttpError::None);
    EXPECT_EQ(response.Body(), "pic");
    EXPECT_EQ(nameServer.Calls(), 1);
    EXPECT_FALSE(lookup.Pending());
    // Once the held lookup has finished, its thread is gone and the thread count is back where it
    // began.
    EXPECT_EQ(ThreadCount(), before);
}

} // namespace
