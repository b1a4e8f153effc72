#pragma once

#include "base/Clock.h"
#include "base/Limits.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The newest JPEG of each published camera (1 .. 16, as in cameraN.jpg) for
// the web server's live streams. The picture timer encodes each picture once
// and publishes it here; every stream writer takes the newest one when it is
// ready for it, so a slow client skips pictures instead of queueing them.
// A client that has not taken a picture for kStallLimit, while it was being
// sent one, gives its place to a new client when the camera has no other.
// Thread-safe.
class CStreamHub {
public:
    static constexpr int kMaxClientsPerCamera = 8;
    static constexpr std::chrono::seconds kStallLimit{4};
    // The streams' pictures are made for watching, not for keeping: about a
    // quarter of the bytes of the quality-100 picture files.
    static constexpr int kStreamJpegQuality = 80;

    using Jpeg = std::shared_ptr<const std::string>;

    // What Join answers.
    enum class EJoin { Joined, Busy, NoCamera, Closed };

    // A stream's place: which camera, and which run of the server it
    // belongs to (a stop ends the streams of that run only).
    struct STicket {
        int m_camera = 0;
        std::uint64_t m_run = 0;
        std::uint64_t m_place = 0;
    };
    // Ends a stream that lost its place at once (its send may be blocked);
    // called without the hub's lock.
    using DropFn = std::function<void()>;

    struct SFrame {
        Jpeg m_jpeg; // null: the stream is to end
        std::uint64_t m_serial = 0;
    };

    // Waits in `clock`'s time: a manual clock's advances wake the waiters.
    explicit CStreamHub(CClock& clock);
    ~CStreamHub();
    CStreamHub(const CStreamHub&) = delete;
    CStreamHub& operator=(const CStreamHub&) = delete;

    // The server starts: streams may join again.
    void Open();
    // The server stops: every stream ends after the part it is sending, and
    // the pictures are dropped.
    void CloseAll();
    bool IsOpen() const;

    // A new picture of camera 1..16; an empty or null one is ignored.
    void Publish(int camera, Jpeg jpeg);
    // Cameras above `count` are no longer published: their streams end and
    // new ones are refused.
    void SetCameraCount(int count);

    // Takes one of the camera's stream places, if need be the place of a
    // stalled stream, which `drop` of that stream then ends; NoCamera for a
    // camera that is not published or has no picture yet.
    EJoin Join(int camera, STicket& ticket, DropFn drop = {});
    void Leave(const STicket& ticket);
    int Clients(int camera) const;
    int TotalClients() const;

    // The camera's newest picture once it is newer than `serial` and the
    // clock has reached `notBefore`, or once the clock reaches `repeatAt`
    // whatever its age (a stream that sends nothing would never find out
    // that its client is gone); an empty frame when the stream is to end.
    SFrame Next(const STicket& ticket, std::uint64_t serial, CClock::MonoTime notBefore,
                CClock::MonoTime repeatAt);
    CClock& Clock() const { return m_clock; }

private:
    struct SPlace {
        CClock::MonoTime m_lastTaken{};
        // Waiting in Next for a picture: caught up, not stalled.
        bool m_waiting = false;
        DropFn m_drop;
    };
    struct SCamera {
        Jpeg m_jpeg;
        std::uint64_t m_serial = 0;
        std::map<std::uint64_t, SPlace> m_places;
    };

    // Frees the place of the stream that has stalled longest, if any has;
    // returns its drop, for the caller to call after unlocking.
    DropFn FreeStalledLocked(SCamera& camera);

    // Whether the ticket's stream is to end (a stop, or its camera is gone).
    bool EndedLocked(const STicket& ticket) const;

    CClock& m_clock;
    int m_listener = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<SCamera, kSlotCount> m_cameras{};
    std::uint64_t m_nextSerial = 1;
    std::uint64_t m_nextPlace = 1;
    std::uint64_t m_run = 1;
    bool m_open = false;
    int m_cameraCount = kSlotCount;
};
