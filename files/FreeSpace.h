#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Free space of the volume holding `folder`, in KiB, as a 64-bit value so that
// volumes with more than 4 TiB free read right; -1 when the query fails.
// Counts every free block, not only those the caller may use.
int64_t GetFreeSpaceKB(const std::string& folder);

// Free space of the volume holding `folder` that this user may still write
// (the blocks reserved for root left out), in KiB; -1 when the query fails.
int64_t GetAvailableSpaceKB(const std::string& folder);

// The one comparison of every free-space guard and sweep: true when freeKB is
// less than thresholdMB MiB. Equal space is not below; a failed query (any
// negative freeKB) is never below, so it blocks nothing and deletes nothing; a
// negative threshold counts as 0.
bool IsBelowThreshold(int64_t freeKB, int32_t thresholdMB);

// The free-space query as a service, so that guards and sweeps can be tested
// against volumes of any size.
class CFreeSpaceQuery {
public:
    virtual ~CFreeSpaceQuery() = default;
    virtual int64_t FreeKB(const std::string& folder) const = 0;
};

// The real volume, through statvfs.
class CStatvfsFreeSpace : public CFreeSpaceQuery {
public:
    int64_t FreeKB(const std::string& folder) const override { return GetFreeSpaceKB(folder); }
};

// A volume whose free space the test decides: a fixed value, or a function of
// the folder (e.g. one that grows as files are deleted).
class CFakeFreeSpace : public CFreeSpaceQuery {
public:
    explicit CFakeFreeSpace(int64_t freeKB = -1) : m_freeKB(freeKB) {}
    explicit CFakeFreeSpace(std::function<int64_t(const std::string&)> query)
        : m_query(std::move(query)) {}

    void Set(int64_t freeKB) { m_freeKB = freeKB; }
    int64_t FreeKB(const std::string& folder) const override {
        ++m_calls;
        return m_query ? m_query(folder) : m_freeKB;
    }
    int Calls() const { return m_calls; }

private:
    int64_t m_freeKB = -1;
    std::function<int64_t(const std::string&)> m_query;
    mutable int m_calls = 0;
};
