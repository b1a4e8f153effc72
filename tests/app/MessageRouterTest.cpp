/*
 * Checks that CMessageRouter gives each message id at most one handler. Add registers the handler,
 * Route passes both parameters to it and returns its result, and Route returns 0 for an id that
 * has no handler.
 */
#include "app/MessageRouter.h"

#include <gtest/gtest.h>

TEST(MessageRouterTest, RoutesToTheOwnerAndIgnoresUnknownMessages) {
    CMessageRouter router;
    intptr_t seenW = 0;
    intptr_t seenL = 0;
    EXPECT_TRUE(router.Add(2188, [&](intptr_t w, intptr_t l) {
        seenW = w;
        seenL = l;
        return 7L;
    }));
    EXPECT_EQ(router.Route(2188, 3, -1), 7);
    EXPECT_EQ(seenW, 3);
    EXPECT_EQ(seenL, -1);

    EXPECT_FALSE(router.Handles(2189));
    EXPECT_EQ(router.Route(2189, 1, 1), 0) << "a message nobody owns returns 0";
}

// A message has one owner: a second component cannot take it over.
TEST(MessageRouterTest, SecondRouteForAMessageIsRefused) {
    CMessageRouter router;
    ASSERT_TRUE(router.Add(2213, [](intptr_t, intptr_t) { return 1L; }));
    EXPECT_FALSE(router.Add(2213, [](intptr_t, intptr_t) { return 2L; }));
    // A null handler is refused and registers nothing, so Handles stays false for that id.
    EXPECT_FALSE(router.Add(2214, nullptr));
    EXPECT_FALSE(router.Handles(2214));
    // The refused second Add left the first handler in place, so the result is 1, not 2.
    EXPECT_EQ(router.Route(2213, 0, 0), 1);
}
