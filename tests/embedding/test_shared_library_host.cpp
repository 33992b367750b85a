// The installed package's static libraries linked into a shared library, which is how a phone
// loads a game's native code: the library builds, loads with dlopen and runs a world.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/embedding/OutOfTreeProject.h"

namespace prelude {
namespace {

TEST(SharedLibraryHost, TheInstalledPackageLinksIntoASharedLibraryThatRunsAWorld) {
    test::OutOfTreeProject project(test::SourcePath("tests/embedding/tiny_shared_host"));
    ASSERT_TRUE(project.Configure()) << project.log();
    ASSERT_TRUE(project.Build()) << "the package's libraries are position-independent\n" << project.log();

    auto path = project.build() / "libtiny_world.so";
    std::unique_ptr<void, int (*)(void*)> library(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL), &::dlclose);
    ASSERT_TRUE(library) << ::dlerror();
    auto run = reinterpret_cast<int (*)(int)>(::dlsym(library.get(), "tiny_world_run"));
    ASSERT_NE(run, nullptr) << ::dlerror();
    // Half a second at 60 frames a second: the wait ends on frame 30 or, with the float sum of
    // the frame times just short of it, on frame 31.
    int frames = run(600);
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 31);
}

}  // namespace
}  // namespace prelude
