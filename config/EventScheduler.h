#pragma once

#include <string>
#include <vector>

#include "config/Record.h"

// A list of event-scheduler entries, each in its "|"-separated text form.
// A camera keeps its entries in CCameraData::m_schedulerList with the same
// encoding; the stored root holds no object of this class.
class CEventScheduler : public CRecord {
public:
    CEventScheduler() = default;

    void Fields(CFieldVisitor& visitor) override;
    bool operator==(const CEventScheduler&) const = default;

    std::vector<std::string> m_events;
};
