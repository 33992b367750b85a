// An ordinary effect play (a free source, a clip already loaded, no event stream asked for, as in
// a player's run) allocates nothing: this program counts every allocation of its main thread.
#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "tests/framework/SoundFixture.h"
#include "tests/support/AllocationCounter.h"

namespace prelude::test {
namespace {

TEST(SoundAllocations, AnOrdinaryPlayAllocatesNothing) {
    SoundContent s;
    s.h.world().events().KeepInMemory(false);
    // The manager's object away from the origin and turned, so placing a source goes through it.
    s.manager().sceneObject()->set_localPosition({5, 0, 0});
    s.manager().sceneObject()->set_localRotation(Quat::Euler({0, 0, 30}));
    for (int i = 0; i < TSoundManager::kEffectSources - 1; ++i) ASSERT_GE(TSoundManager::Play(SoundContent::kLong, {}, 0), 0);
    const std::string key = SoundContent::kBlip;
    const int last = TSoundManager::kEffectSources - 1;
    ASSERT_EQ(TSoundManager::Play(key, {1, 2, 0}), last);  // loads the clip
    for (int round = 0; round < 3; ++round) {
        TSoundManager::Stop(last);
        const long before = allocationCount.load();
        const int id = TSoundManager::Play(key, {1, 2, 0}, 1, true, -0.1f, 0.1f, 0.5f);
        EXPECT_EQ(allocationCount.load() - before, 0) << "round " << round;
        EXPECT_EQ(id, last);
    }
    Vec3 placed = s.manager().fxSource[std::size_t(last)]->sceneObject()->position();
    EXPECT_NEAR(placed.x, 1, 1e-4);
    EXPECT_NEAR(placed.y, 2, 1e-4);
    EXPECT_EQ(s.manager().fxSource.size(), std::size_t(TSoundManager::kEffectSources));
}

}  // namespace
}  // namespace prelude::test
