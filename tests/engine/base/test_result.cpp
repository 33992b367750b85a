// Assertions on, whatever the build: reading a failed result through * is shown to stop.
#define PRELUDE_ASSERTIONS 1
#include "engine/base/Result.h"

#include <gtest/gtest.h>

#include <memory>

namespace prelude {
namespace {

struct Shape {
    virtual ~Shape() = default;
    virtual int Corners() const = 0;
};
struct Square : Shape {
    int Corners() const override { return 4; }
};

// Both returns convert on the way out: an Error becomes a failed result, and a unique_ptr to
// Square becomes the declared unique_ptr to Shape. The Error's parts are file, place and reason,
// in that order.
Result<std::unique_ptr<Shape>> MakeShape(bool ok) {
    if (!ok) return Error{"shapes.json", "objects[2]", "unknown shape 'blob'"};
    return std::make_unique<Square>();
}

TEST(Result, HoldsAMoveOnlyValueConvertedFromWhatTheFunctionMade) {
    auto shape = MakeShape(true);
    ASSERT_TRUE(shape);
    EXPECT_EQ((*shape)->Corners(), 4);
    // The result has to be moved from, since a unique_ptr cannot be copied out of it.
    std::unique_ptr<Shape> taken = std::move(shape).value();
    EXPECT_EQ(taken->Corners(), 4);
}

TEST(Result, AFailureKeepsItsErrorAndRefusesItsValue) {
    auto shape = MakeShape(false);
    ASSERT_FALSE(shape.has_value());
    EXPECT_EQ(shape.error().file, "shapes.json");
    EXPECT_EQ(shape.error().place, "objects[2]");
    // Caught by hand, not with EXPECT_THROW, so that the message can be compared: it must carry
    // the original error's text.
    try {
        (void)shape.value();
        FAIL() << "value() of a failed result returned";
    } catch (const BadResultAccess& e) {
        EXPECT_STREQ(e.what(), "the value of a failed result was read: shapes.json: objects[2]: unknown shape 'blob'");
    }
    // Unlike value(), which throws, * stops the process on a failed result. The death test runs it
    // in a child process, so this one goes on.
    EXPECT_DEATH((void)*shape, "assertion failed: has_value\\(\\)");
}

TEST(Result, ASuccessHasNoError) {
    Result<int> n = 7;
    EXPECT_EQ(*n, 7);
    EXPECT_DEATH((void)n.error(), "assertion failed: !has_value\\(\\)");
    Result<void> done;
    EXPECT_TRUE(done);
    EXPECT_NO_THROW(done.value());
    // With no value to hold, the void form keeps a failed_ flag, and its assertion names that
    // instead of has_value().
    EXPECT_DEATH((void)done.error(), "assertion failed: failed_");
}

TEST(Result, VoidFailureThrowsOnValue) {
    // The empty place is left out of the text, along with its separator.
    Result<void> failed = Error{"prefs.db", "", "database is locked"};
    EXPECT_FALSE(failed);
    EXPECT_THROW(failed.value(), BadResultAccess);
    EXPECT_EQ(failed.error().Text(), "prefs.db: database is locked");
}

// An error that tells its caller more, and a caller further out that wants a plain Error.
struct LineError : Error {
    // Adds a line number to a plain Error, so it can be passed on wherever the base is wanted.
    LineError(Error error, int line) : Error(std::move(error)), line(line) {}
    int line;
};

Result<int, LineError> ReadCount(bool ok) {
    if (!ok) return LineError({"counts.txt", "line 3", "not a number"}, 3);
    return 3;
}

Result<void> UseCount(bool ok) {
    auto count = ReadCount(ok);
    // Only the Error part fits into Result<void>, so the line number is dropped here while file,
    // place and reason go on to the caller.
    if (!count) return count.error();
    return {};
}

TEST(Result, ARicherErrorKeepsItsDetailAndPassesOnAsAPlainError) {
    auto count = ReadCount(false);
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().line, 3);
    auto used = UseCount(false);
    ASSERT_FALSE(used);
    EXPECT_EQ(used.error().Text(), "counts.txt: line 3: not a number");
    EXPECT_TRUE(UseCount(true));
}

TEST(Error, TextLeavesOutEmptyPartsAndWithinPutsTheOuterPlaceFirst) {
    struct Row {
        Error error;
        const char* text;
    };
    // Within puts its argument ahead of any place already there: "entry 'x'" within "bundle
    // ui.main" reads "bundle ui.main: entry 'x'", and the file stays in front.
    const Row rows[] = {
        {{"a.json", "Root/Child", "expected a list"}, "a.json: Root/Child: expected a list"},
        {{"a.json", "", "not valid JSON"}, "a.json: not valid JSON"},
        {{"", "entry 'x'", "CRC error"}, "entry 'x': CRC error"},
        {Error{"b.zip", "", "no entry 'x'"}.Within("bundle ui.main"), "b.zip: bundle ui.main: no entry 'x'"},
        {Error{"b.zip", "entry 'x'", "CRC error"}.Within("bundle ui.main"), "b.zip: bundle ui.main: entry 'x': CRC error"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.error.Text(), row.text);
}

}  // namespace
}  // namespace prelude
