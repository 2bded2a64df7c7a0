// The levels on the notify port are the peaks since the previous status, so a
// clip in a block whose status found no room in the host's buffer still
// reaches the window's clip light with the next one.
#include "Lv2UiHost.h"
#include "lv2/Lv2Notifications.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using orvalis::lv2test::UiHost;

const std::string pluginUri = ORVALIS_LV2_URI;

bool lastStatus (const UiHost& host, orvalis::lv2::StatusBody& status)
{
    bool found = false;
    for (const auto& event : host.notifications())
        if (event.type == pluginUri + orvalis::lv2::statusSuffix && event.body.size() == sizeof status)
        {
            std::memcpy (&status, event.body.data(), sizeof status);
            found = true;
        }
    return found;
}

TEST (Lv2NotifyLevels, StatusCarriesThePeakSinceThePreviousStatus)
{
    UiHost host (ORVALIS_LV2_PATH, pluginUri);
    ASSERT_TRUE (host.hasPlugin());

    // A loud block with no room for its status, then a quiet one that has room.
    host.setToneLevel (0.9f);
    host.setNotifyCapacity (0);
    host.runBlock();
    host.setToneLevel (0.1f);
    host.setNotifyCapacity (1 << 16);
    host.runBlock();

    orvalis::lv2::StatusBody held;
    ASSERT_TRUE (lastStatus (host, held));
    EXPECT_NEAR (held.inputLeft, 0.9f, 0.01f);
    EXPECT_NEAR (held.inputRight, 0.9f, 0.01f);

    // Once sent, a status starts afresh: the next one tells the quiet block alone.
    host.runBlock();
    orvalis::lv2::StatusBody next;
    ASSERT_TRUE (lastStatus (host, next));
    EXPECT_NEAR (next.inputLeft, 0.1f, 0.01f);
    EXPECT_NEAR (next.inputRight, 0.1f, 0.01f);
    EXPECT_GT (held.outputLeft, 2.0f * next.outputLeft);
    EXPECT_GT (held.outputRight, 2.0f * next.outputRight);
}

} // namespace
