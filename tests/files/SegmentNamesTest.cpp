#include "config/GeneralData.h"
#include "files/OutputNames.h"

#include <gtest/gtest.h>

namespace {

// The merge finds segments by name, so a user's name format must not rename them.
TEST(SegmentNamesTest, SegmentsKeepTheirFixedNameWhateverTheVideoNameFormat) {
    CManualClock clock;
    clock.SetLocal(2011, 3, 5, 14, 7, 9);
    for (const char* format : {"", "YYMMDD-HHMMSS", "Vigilo-YYMMDD-HHMMSS", "MMDD-HHMMSS"}) {
        CGeneralData general("/data");
        general.m_videoNameFormat = format;
        general.m_videoDir = "/elsewhere";
        CRecordStartTimes times;
        EXPECT_EQ(MakeVideoFileName(general, "/data", 1, "cache", clock, times),
                  "/data/cache/2-20110305-140709C.avi")
            << format;
    }
    EXPECT_EQ(SegmentFileName(15, {2011, 12, 31, 23, 59, 58}), "16-20111231-235958C.avi");
}

} // namespace
