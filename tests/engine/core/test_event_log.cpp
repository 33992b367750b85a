/*
 * Checks that an event log counts as wanted while memory, a listener or a file takes its events,
 * and that switching memory off does not cut off the other two.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/EventLog.h"
#include "engine/json/JsonWriter.h"
#include "tests/support/TempDir.h"

namespace prelude {
namespace {

TEST(EventLog, EventsKeptOutOfMemoryStillReachTheFileAndListeners) {
    test::TempDir temp;
    Time time;
    EventLog log(time);
    EXPECT_TRUE(log.wanted());  // kept in memory by default
    log.KeepInMemory(false);
    EXPECT_FALSE(log.wanted());

    int heard = 0;
    log.Listen([&](const Json&) { ++heard; });
    EXPECT_TRUE(log.wanted());
    log.Emit({{"event", "a"}});
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(log.emitted().empty());

    EventLog written(time);
    written.KeepInMemory(false);
    written.Open(temp / "events.jsonl");
    EXPECT_TRUE(written.wanted());
    // The event carries no frame of its own: Emit takes 7 from the shared Time.
    time.frameCount = 7;
    written.Emit({{"event", "b"}});
    // The log is still open here, so Emit must have flushed the line already.
    std::ifstream in(temp / "events.jsonl");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(Json::parse(line)["frame"], 7);
    EXPECT_TRUE(written.emitted().empty());
}

}  // namespace
}  // namespace prelude
