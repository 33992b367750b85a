/*
 * Checks the handles through which callers wait for an asset, whether it comes from a built-in
 * resource, a bundle request or an object already loaded. A coroutine awaits the handle and
 * records the frame in which it resumes, while the test steps the world and compares. Being done
 * means only that the wait is over: a failed load is done too, with an empty asset and an
 * Instantiate that returns null.
 */
#include <gtest/gtest.h>

#include "framework/assets/AssetBundleContainer.h"
#include "framework/assets/AssetBundleLoaderRequest.h"
#include "framework/assets/TAssetAsyncData.h"
#include "tests/harness/Harness.h"

namespace prelude::test {
namespace {

// The position is not zero, so the test can tell that Instantiate puts the copy at the origin of
// its parent.
constexpr const char* kPanel = R"({"name": "Panel", "position": [5, 6, 7], "children": [{"name": "Child"}]})";

// Keeps its own reference to the handle across the wait. resumedAt is written through a pointer,
// so the fixture has to outlive the task.
FrameTask AwaitHandle(std::shared_ptr<TAssetAsyncData> handle, std::int64_t* resumedAt) {
    co_await *handle;
    *resumedAt = World::Current().time().frameCount;
}

FrameTask AwaitRequest(std::shared_ptr<AssetBundleLoaderRequestSceneObject> request, std::shared_ptr<Template>* seen, bool* resumed) {
    co_await request->Until();
    *seen = request->asset;
    *resumed = true;
}

struct Handles : ::testing::Test {
    Harness h;
    // Initialised from h, so it must stay declared after it.
    SceneObject* parent = h.world().CreateObject("Parent");
    // Stays -1 until a waiter has resumed, a value no frame count takes.
    std::int64_t resumedAt = -1;
    void SetUp() override { h.WritePackageFile("resources/UI/Panel.json", kPanel); }
    std::shared_ptr<TAssetAsyncData> Wait(std::shared_ptr<TAssetAsyncData> handle) {
        // The coroutine runs at once up to its first real wait, so one whose handle needs no wait
        // finishes inside this call.
        h.world().scheduler().Start(AwaitHandle(handle, &resumedAt), nullptr, "waiter");
        return handle;
    }
};

TEST_F(Handles, ABuiltInResourceSourceIsDoneOnTheNextFrame) {
    auto handle = std::make_shared<TAssetAsyncData>();
    handle->Init(h.world().resources().LoadAsync<Template>("UI/Panel"));
    Wait(handle);
    EXPECT_FALSE(handle->isNull());
    EXPECT_FALSE(handle->isDone());
    // Asking too early is allowed and gives null; it neither blocks nor ends the load.
    EXPECT_EQ(handle->Instantiate(parent), nullptr);
    h.Step();
    EXPECT_EQ(resumedAt, h.frame());
    ASSERT_TRUE(handle->isDone());
    EXPECT_EQ(handle->asset(), h.world().resources().Load<Template>("UI/Panel"));
    SceneObject* panel = handle->Instantiate(parent);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parent(), parent);
    EXPECT_EQ(panel->localPosition(), Vec3{});
    EXPECT_NE(panel->Find("Child"), nullptr);
}

TEST_F(Handles, AMissingBuiltInResourceEndsTheWaitWithNoAsset) {
    auto handle = std::make_shared<TAssetAsyncData>();
    handle->Init(h.world().resources().LoadAsync<Template>("UI/None"));
    Wait(handle);
    h.Step();
    EXPECT_TRUE(handle->isDone());
    EXPECT_EQ(resumedAt, h.frame());
    EXPECT_FALSE(handle->asset());
    EXPECT_EQ(handle->Instantiate(parent), nullptr);
}

TEST_F(Handles, AWaiterResumesWithWhicheverSourceFinishesFirst) {
    auto handle = std::make_shared<TAssetAsyncData>();
    // Both fields are set directly because Init would drop one source when given the other.
    handle->resourceRequest = h.world().resources().LoadAsync<Template>("UI/Panel");
    handle->request = AssetBundleRequest();  // never finishes
    Wait(handle);
    h.Step();
    EXPECT_EQ(resumedAt, h.frame());
    EXPECT_TRUE(handle->asset());
}

TEST_F(Handles, EachInitKeepsOnlyItsOwnSource) {
    auto handle = std::make_shared<TAssetAsyncData>();
    handle->Init(h.world().resources().LoadAsync<Template>("UI/Panel"));
    handle->Init(AssetBundleRequest());
    EXPECT_FALSE(handle->resourceRequest);
    EXPECT_FALSE(handle->isDone());
    auto panel = h.world().resources().Load<Template>("UI/Panel");
    handle->Init(panel);
    EXPECT_FALSE(handle->request);
    EXPECT_TRUE(handle->isDone());
    EXPECT_NE(handle->Instantiate(parent), nullptr) << "an asset known at once instantiates in the same frame";
    // A typed null pointer selects the overload for a known asset and leaves the handle with no
    // source at all.
    handle->Init(std::shared_ptr<Resource>());
    EXPECT_TRUE(handle->isNull());
    Wait(handle);
    EXPECT_EQ(resumedAt, h.frame()) << "a null handle does not wait";
}

TEST_F(Handles, AHolderCompletedRequestWaitsUntilItsHolderSaysDone) {
    auto request = std::make_shared<AssetBundleLoaderRequestSceneObject>();
    EXPECT_FALSE(request->IsDone());
    EXPECT_FALSE(request->asset);
    std::shared_ptr<Template> seen;
    bool resumed = false;
    h.world().scheduler().Start(AwaitRequest(request, &seen, &resumed), nullptr, "waiter");
    // The request has no time limit of its own, so the waiter stays suspended for as long as
    // isDone is false.
    h.Step(5);
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(request->Update()) << "the bundle manager never finishes it";
    // The asset is set before the flag, because the waiter reads it once, right after it resumes.
    request->asset = h.world().resources().Load<Template>("UI/Panel");
    request->isDone = true;
    h.Step();
    EXPECT_TRUE(resumed);
    EXPECT_EQ(seen, request->asset);
}

// Each call is accepted without an error, yet the container still lists no assets and saves as an
// empty string.
TEST(AssetBundleContainerTest, TheAuthoringOperationsChangeNothingInTheGame) {
    Harness h;
    h.WritePackageFile("resources/UI/Panel.json", kPanel);
    auto panel = h.world().resources().Load<Template>("UI/Panel");
    AssetBundleContainer container;
    container.AddObject(panel);
    container.AddObjects({panel, panel});
    container.ReplaceAsset("Panel", panel);
    container.Sort();
    container.Clean();
    EXPECT_TRUE(container.assets().empty());
    EXPECT_EQ(container.SaveJson(), "");
}

}  // namespace
}  // namespace prelude::test
