/*
 * Keeps each camera's newest picture and the stream places taken on it, all under one mutex, with
 * a condition variable for the waiters. Publish, SetCameraCount, Join, CloseAll and clock advances
 * notify. Next waits until a picture is due or the ticket has ended. A ticket stays valid only
 * while the hub is open, its run matches m_run, its camera is within m_cameraCount and its place
 * is still in that camera's map.
 */
#include "monitor/StreamHub.h"

#include <algorithm>

CStreamHub::CStreamHub(CClock& clock) : m_clock(clock) {
    // The clock calls this on each advance. Only manual-clock waiters depend on it, because they
    // wait without a deadline.
    m_listener = m_clock.AddListener([this] {
        // Taking the lock orders the wake-up after a waiter's look at the clock.
        { std::lock_guard<std::mutex> lock(m_mutex); }
        m_changed.notify_all();
    });
}

CStreamHub::~CStreamHub() {
    m_clock.RemoveListener(m_listener);
}

void CStreamHub::Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open) {
        m_open = true;
        // A new run number ends any ticket from an earlier run. The camera count starts again from
        // all slots.
        ++m_run;
        m_cameraCount = kSlotCount;
    }
}

void CStreamHub::CloseAll() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
        // Bumped as well as closed, so a stream of this run still ends if Open comes before it
        // looks again.
        ++m_run;
        for (SCamera& camera : m_cameras) {
            camera.m_jpeg.reset();
        }
    }
    m_changed.notify_all();
}

bool CStreamHub::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

void CStreamHub::Publish(int camera, Jpeg jpeg) {
    if (camera < 1 || camera > kSlotCount || !jpeg || jpeg->empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SCamera& entry = m_cameras[static_cast<std::size_t>(camera - 1)];
        entry.m_jpeg = std::move(jpeg);
        // Serials are shared by all cameras and only grow, so a stream can compare them with the
        // last one it sent.
        entry.m_serial = m_nextSerial++;
    }
    m_changed.notify_all();
}

void CStreamHub::SetCameraCount(int count) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // For example, 20 becomes 16 and -3 becomes 0. Pictures above the count are dropped.
        m_cameraCount = count < 0 ? 0 : (count > kSlotCount ? kSlotCount : count);
        for (int k = m_cameraCount; k < kSlotCount; ++k) {
            m_cameras[static_cast<std::size_t>(k)].m_jpeg.reset();
        }
    }
    m_changed.notify_all();
}

CStreamHub::EJoin CStreamHub::Join(int camera, STicket& ticket, DropFn drop) {
    DropFn dropStalled;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) {
            return EJoin::Closed;
        }
        if (camera < 1 || camera > m_cameraCount) {
            return EJoin::NoCamera;
        }
        // Without a picture there is nothing to show yet, as for cameraN.jpg;
        // a page then keeps to the picture refresh.
        SCamera& entry = m_cameras[static_cast<std::size_t>(camera - 1)];
        if (!entry.m_jpeg) {
            return EJoin::NoCamera;
        }
        // When the camera is full, a stalled place may be freed. If none qualifies, the client is
        // refused with Busy.
        if (entry.m_places.size() >= static_cast<std::size_t>(kMaxClientsPerCamera)) {
            dropStalled = FreeStalledLocked(entry);
            if (entry.m_places.size() >= static_cast<std::size_t>(kMaxClientsPerCamera)) {
                return EJoin::Busy;
            }
        }
        ticket.m_camera = camera;
        ticket.m_run = m_run;
        // Place ids are unique across cameras, so a place freed and then taken again never matches
        // an old ticket.
        ticket.m_place = m_nextPlace++;
        SPlace& place = entry.m_places[ticket.m_place];
        place.m_lastTaken = m_clock.Monotonic();
        place.m_drop = std::move(drop);
    }
    // The stalled stream's Next ends too, should its send come free.
    m_changed.notify_all();
    if (dropStalled) {
        // Called after unlocking, so the dropped stream's own calls into the hub cannot deadlock
        // on m_mutex.
        dropStalled();
    }
    return EJoin::Joined;
}

CStreamHub::DropFn CStreamHub::FreeStalledLocked(SCamera& camera) {
    const CClock::MonoTime now = m_clock.Monotonic();
    auto stalled = camera.m_places.end();
    for (auto it = camera.m_places.begin(); it != camera.m_places.end(); ++it) {
        const SPlace& place = it->second;
        // Only a place that is not waiting in Next and has gone kStallLimit (4 s) without a
        // picture qualifies. Of those, the one with the oldest m_lastTaken is chosen.
        if (!place.m_waiting && now - place.m_lastTaken >= kStallLimit &&
            (stalled == camera.m_places.end() || place.m_lastTaken < stalled->second.m_lastTaken)) {
            stalled = it;
        }
    }
    if (stalled == camera.m_places.end()) {
        return {};
    }
    DropFn drop = std::move(stalled->second.m_drop);
    camera.m_places.erase(stalled);
    // A freed place with no drop still returns a callable, so the caller's check sees that a place
    // was freed.
    return drop ? drop : [] {};
}

void CStreamHub::Leave(const STicket& ticket) {
    if (ticket.m_camera < 1 || ticket.m_camera > kSlotCount) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erasing an absent id does nothing, so leaving twice, or after the place was freed, changes
    // nothing.
    m_cameras[static_cast<std::size_t>(ticket.m_camera - 1)].m_places.erase(ticket.m_place);
}

int CStreamHub::Clients(int camera) const {
    if (camera < 1 || camera > kSlotCount) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_cameras[static_cast<std::size_t>(camera - 1)].m_places.size());
}

int CStreamHub::TotalClients() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int total = 0;
    for (const SCamera& camera : m_cameras) {
        total += static_cast<int>(camera.m_places.size());
    }
    return total;
}

bool CStreamHub::EndedLocked(const STicket& ticket) const {
    return !m_open || ticket.m_run != m_run || ticket.m_camera < 1 ||
           ticket.m_camera > m_cameraCount ||
           m_cameras[static_cast<std::size_t>(ticket.m_camera - 1)].m_places.count(
               ticket.m_place) == 0;
}

CStreamHub::SFrame CStreamHub::Next(const STicket& ticket, std::uint64_t serial,
                                    CClock::MonoTime notBefore, CClock::MonoTime repeatAt) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (EndedLocked(ticket)) {
            return {};
        }
        SCamera& entry = m_cameras[static_cast<std::size_t>(ticket.m_camera - 1)];
        // The place exists here, since EndedLocked checked for it, so operator[] inserts nothing.
        SPlace& place = entry.m_places[ticket.m_place];
        const CClock::MonoTime now = m_clock.Monotonic();
        CClock::MonoTime due = repeatAt;
        // With last-sent serial 5, a camera serial of 7, notBefore at 10 s and repeatAt at 30 s,
        // the picture is due at 10 s. If the camera serial is still 5, the same picture is
        // repeated at 30 s.
        if (entry.m_jpeg && entry.m_serial > serial) {
            due = std::min(due, notBefore);
        }
        if (entry.m_jpeg && now >= due) {
            place.m_waiting = false;
            place.m_lastTaken = now;
            return {entry.m_jpeg, entry.m_serial};
        }
        // A waiting stream counts as caught up, so FreeStalledLocked leaves it alone. The loop
        // re-checks everything after every wake-up.
        place.m_waiting = true;
        // A manual clock has no real deadline: its advances notify.
        if (m_clock.IsManual()) {
            m_changed.wait(lock);
        } else {
            m_changed.wait_until(lock, due);
        }
    }
}
