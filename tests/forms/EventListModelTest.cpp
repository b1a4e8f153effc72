#include "detect/TimeRulesTestSupport.h"

#include "config/SysData.h"
#include "detect/SchedulerRules.h"
#include "forms/EventListModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CList = std::vector<std::string>;

const SEventWhen kMorning{2009, 3, 7, 8, 5};

TEST(EventListModel, MakesZeroPaddedReadyEntriesAndRefusesBadInput) {
    EXPECT_EQ(CEventListModel::MakeEntry(kMorning, "Fire Sound Alert"),
              "2009-03-07|08:05|Fire Sound Alert|Ready");
    EXPECT_EQ(CEventListModel::MakeEntry({2012, 2, 29, 23, 59}, kEventStopMonitoring),
              "2012-02-29|23:59|Stop Remote Video Monitoring|Ready");

    const struct {
        SEventWhen when;
        const char* event;
    } bad[] = {
        {{2011, 2, 29, 8, 5}, "Fire Sound Alert"}, {{2009, 13, 1, 8, 5}, "Fire Sound Alert"},
        {{2009, 4, 31, 8, 5}, "Fire Sound Alert"}, {{2009, 3, 0, 8, 5}, "Fire Sound Alert"},
        {{2009, 3, 7, 24, 0}, "Fire Sound Alert"}, {{2009, 3, 7, 8, 60}, "Fire Sound Alert"},
        {{99, 3, 7, 8, 5}, "Fire Sound Alert"},    {{2009, 3, 7, 8, 5}, ""},
        {{2009, 3, 7, 8, 5}, "Fire Sound|Alert"},
    };
    for (const auto& b : bad) {
        CList list;
        EXPECT_EQ(CEventListModel(list).Add(b.when, b.event), EEventEdit::BadInput) << b.event;
        EXPECT_TRUE(list.empty());
    }
}

// The whole round: add, refuse the twin, let the scheduler fire the first,
// then the twin may be added.
TEST(EventListModel, IdenticalEventCanBeAddedAgainOnceTheFirstHasFired) {
    CSysData sys;
    sys.AddCamera(CCameraData());
    CList& list = sys.GetCamera(0).m_schedulerList;
    CEventListModel model(list);

    EXPECT_EQ(model.Add(kMorning, kEventSound), EEventEdit::Done);
    EXPECT_EQ(model.Add(kMorning, kEventSound), EEventEdit::Duplicate);
    EXPECT_EQ(model.Add(kMorning, kEventSnapshot), EEventEdit::Done) << "another event";
    EXPECT_EQ(list.size(), 2u);

    CRecordingActions actions;
    EXPECT_EQ(EvaluateScheduler(sys, 0, 0,
                                SRuleTime::FromSeconds(LocalSeconds(2009, 3, 7, 8, 5, 0)), actions),
              2);
    EXPECT_EQ(model.Add(kMorning, kEventSound), EEventEdit::Done);
    EXPECT_EQ(list, (CList{"2009-03-07|08:05|Fire Sound Alert|End",
                           "2009-03-07|08:05|Fire Snapshot Alert|End",
                           "2009-03-07|08:05|Fire Sound Alert|Ready"}));
}

TEST(EventListModel, EditMakesTheRowReadyAgain) {
    CList list{"2009-03-07|08:05|Fire Sound Alert|End", "2009-03-08|09:00|Fire URL Alert|Ready"};
    CEventListModel model(list);
    EXPECT_EQ(model.Edit(0, {2010, 1, 2, 3, 4}, kEventVideo), EEventEdit::Done);
    EXPECT_EQ(list[0], "2010-01-02|03:04|Fire Video Alert|Ready");
    EXPECT_EQ(model.Edit(2, kMorning, kEventVideo), EEventEdit::BadRow);
    EXPECT_EQ(model.Edit(-1, kMorning, kEventVideo), EEventEdit::BadRow);
    EXPECT_EQ(model.Edit(1, {2010, 2, 30, 0, 0}, kEventVideo), EEventEdit::BadInput);
    EXPECT_EQ(list[1], "2009-03-08|09:00|Fire URL Alert|Ready");

    EXPECT_EQ(model.Remove(0), EEventEdit::Done);
    EXPECT_EQ(model.Remove(1), EEventEdit::BadRow);
    EXPECT_EQ(list, CList{"2009-03-08|09:00|Fire URL Alert|Ready"});
}

TEST(EventListModel, EditRefusesToCopyAnotherReadyRowButMayKeepItsOwn) {
    CList list{"2009-03-07|08:05|Fire Sound Alert|Ready", "2009-03-08|09:00|Fire URL Alert|Ready",
               "2009-03-09|10:00|Fire URL Alert|End"};
    CEventListModel model(list);
    EXPECT_EQ(model.Edit(1, {2009, 3, 7, 8, 5}, kEventSound), EEventEdit::Duplicate);
    EXPECT_EQ(list[1], "2009-03-08|09:00|Fire URL Alert|Ready");
    EXPECT_EQ(model.Edit(0, {2009, 3, 7, 8, 5}, kEventSound), EEventEdit::Done) << "unchanged";
    // A fired row reads "End": editing it back to "Ready" beside its twin
    // would fire the same event twice.
    EXPECT_EQ(model.Edit(2, {2009, 3, 8, 9, 0}, kEventUrl), EEventEdit::Duplicate);
}

TEST(EventListModel, RowsAndClipboardText) {
    CList list{"2009-03-07|08:05|Fire Sound Alert|Ready",
               "2009-03-08|21:30|Enable Remote Report|End"};
    const CEventListModel model(list);
    const auto rows = model.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].number, 2);
    EXPECT_EQ(rows[1].dateTime, "2009-03-08 21:30");
    EXPECT_EQ(rows[1].event, "Enable Remote Report");
    EXPECT_EQ(model.ClipboardText(), "No.   Start Time     Event \r\n"
                                     "1   2009-03-07 08:05 Fire Sound Alert\r\n"
                                     "2   2009-03-08 21:30 Enable Remote Report\r\n");

    CList empty;
    EXPECT_EQ(CEventListModel(empty).ClipboardText(), "No.   Start Time     Event \r\n");
}

TEST(EventListModel, OffersTheNineEventsInDialogOrder) {
    const std::vector<std::string> offered(kOfferedSchedulerEvents.begin(),
                                           kOfferedSchedulerEvents.end());
    EXPECT_EQ(offered, (CList{"Start Remote Video Monitoring", "Stop Remote Video Monitoring",
                              "Fire Snapshot Alert", "Fire Video Alert", "Fire FTP Alert",
                              "Fire Email Alert", "Fire URL Alert", "Fire Sound Alert",
                              "Fire Run Exe Alert"}));
}

} // namespace
