#include "forms/LogView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LogViewTest, NewestFirstSplitAtTheFirstBar) {
    const std::vector<std::string> lines = {
        "2011-03-05 09:07:02|Start",
        "2011-03-05 09:07:03|text with | bars | inside",
        "no bar at all",
        "2011-03-05 09:07:04|",
    };
    EXPECT_EQ(LogViewRows(lines), (std::vector<SLogViewRow>{
                                      {"2011-03-05 09:07:04", ""},
                                      {"", "no bar at all"},
                                      {"2011-03-05 09:07:03", "text with | bars | inside"},
                                      {"2011-03-05 09:07:02", "Start"},
                                  }));
    EXPECT_TRUE(LogViewRows({}).empty());
}
