/*
 * Loads or stores the scheduler entries as one counted string list.
 */
#include "config/EventScheduler.h"

#include "config/FieldVisitor.h"

void CEventScheduler::Fields(CFieldVisitor& v) {
    v.StringList("events", m_events);
}
