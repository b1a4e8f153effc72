#pragma once

#include "net/HttpNameLookup.h"
#include "net/HttpResponse.h"

#include <cstddef>
#include <string>

enum class EHttpError {
    None,
    BadAddress, // no host, or a port outside 1..65535
    Resolve,    // the host name is unknown
    Connect,    // refused or unreachable
    Send,
    // No connection, or no answer, within the time-outs. An answer whose end
    // is the close and that was cut by the time-out keeps what arrived: see
    // CHttpResponse::EndedBySilence.
    Timeout,
    Cancelled, // the cancel descriptor became readable
    TooLarge,  // the answer exceeds the response limit, or says it will
    Malformed, // not a readable HTTP answer
};

const char* HttpErrorText(EHttpError error);

struct SHttpClientOptions {
    int m_connectTimeoutMs = 3000; // name lookup and TCP connect together
    int m_receiveTimeoutMs = 3000; // longest silence while sending or waiting for the answer
    // Cap on one whole exchange, so a peer that trickles a byte now and then
    // cannot hold the caller for ever.
    int m_totalTimeoutMs = 15000;
    std::size_t m_maxResponseBytes = 524288;
    // When this descriptor becomes readable the exchange gives up at once;
    // -1 for none. Lets an owner stop a worker blocked on a dead peer.
    int m_cancelFd = -1;
    // The peer's lookups, kept by its owner so that a hanging name server
    // costs one thread however many exchanges time out; null: the client's own.
    CHttpNameLookup* m_nameLookup = nullptr;
};

// One blocking request/answer exchange over a fresh TCP connection.
class CHttpClient {
public:
    explicit CHttpClient(const SHttpClientOptions& options) : m_options(options) {}

    // Connects to host:port, sends request as it stands and reads the answer
    // into response until it is complete, the peer closes, or a limit is hit.
    EHttpError Exchange(const std::string& host, int port, const std::string& request,
                        CHttpResponse& response);

private:
    SHttpClientOptions m_options;
    CHttpNameLookup m_ownLookup;
};
