/*
 * Checks that pictures survive encoding and decoding, that other PNG colour types become 8-bit
 * RGBA, and that damaged or oversized files are refused with a precise reason. Most bad inputs
 * start as a valid file from EncodePng and have a few bytes changed at fixed offsets, which relies
 * on the signature and IHDR filling the first 33 bytes. The last tests go through files on disk
 * and the resource loader, where textures and materials are found by name.
 */
#include <gtest/gtest.h>

#include <spng.h>

#include "engine/image/Png.h"
#include "engine/image/Texture.h"
#include "tests/harness/Harness.h"

using namespace prelude;

TEST(Png, RoundTripsEveryChannelAndRefusesWhatIsNotAPng) {
    Image image(3, 2, 0x00000000);
    image.SetPixel(0, 0, 0xff000080);
    // The last pixel has four different bytes, so swapped channels or a swapped row and column
    // would show.
    image.SetPixel(2, 1, 0x12345678);
    auto bytes = EncodePng(image);
    ASSERT_FALSE(bytes.empty());
    auto back = DecodePng(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    EXPECT_EQ(back->Pixel(0, 0), 0xff000080u);
    EXPECT_EQ(back->Pixel(2, 1), 0x12345678u);
    EXPECT_EQ(back->Pixel(1, 1), 0u);

    // Half the file still has its signature, so the reason must be the early end and not a wrong
    // start.
    std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
    std::vector<std::uint8_t> text{'h', 'e', 'l', 'l', 'o'};
    // A picture that decodes gives the word "decoded", so an unexpected success shows up as a
    // readable mismatch.
    auto Reason = [](std::span<const std::uint8_t> bytes) {
        auto image = DecodePng(bytes);
        return image ? std::string("decoded") : image.error().reason;
    };
    EXPECT_EQ(Reason(truncated), "not a readable PNG (the file ends early)");
    EXPECT_EQ(Reason(text), "not a readable PNG (it does not start as a PNG does)");
    EXPECT_EQ(Reason({}), "not a readable PNG (it does not start as a PNG does)");
    EXPECT_TRUE(EncodePng(Image()).empty());
}

// A 2 x 1 PNG of another colour type, written by libspng's encoder from raw rows; with a palette
// and its transparency for indexed colour, and a transparent grey for grey.
std::vector<std::uint8_t> EncodeRaw(std::uint8_t colorType, std::uint8_t depth, std::vector<std::uint8_t> rows) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{2, 1, depth, colorType, 0, 0, 0};
    spng_set_ihdr(ctx, &header);
    spng_plte palette{};
    palette.n_entries = 2;
    // The fourth number of a palette entry is not stored in the palette chunk; transparency comes
    // from the separate table below.
    palette.entries[0] = {0x10, 0x20, 0x30, 0};
    palette.entries[1] = {0xff, 0x80, 0x00, 0};
    spng_trns transparency{};
    // For grey pictures this names the sample value that is wholly transparent, here black. For
    // palettes the table has one entry, so index 0 gets alpha 0x40 and index 1 stays opaque.
    transparency.gray = 0;
    transparency.n_type3_entries = 1;
    transparency.type3_alpha[0] = 0x40;
    if (colorType == SPNG_COLOR_TYPE_INDEXED) spng_set_plte(ctx, &palette);
    // PNG allows no transparency chunk in a picture that has an alpha channel of its own, so grey
    // with alpha goes without one.
    if (colorType == SPNG_COLOR_TYPE_INDEXED || colorType == SPNG_COLOR_TYPE_GRAYSCALE) spng_set_trns(ctx, &transparency);
    // SPNG_FMT_PNG takes the rows as they are in the header's own colour type and depth, with no
    // conversion.
    int error = spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    // libspng hands this buffer over to the caller, so it is copied into the vector and then
    // released with free.
    auto* bytes = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
    std::vector<std::uint8_t> png(bytes, bytes + size);
    std::free(bytes);
    spng_ctx_free(ctx);
    return png;
}

TEST(Png, GreyPaletteAndSixteenBitPicturesBecomeRgbaWithTheirTransparency) {
    // Samples of 16 bits with two equal bytes read the same in either byte order, and they reduce
    // to 8 bits without rounding: 0x8080 becomes 0x80.
    const struct {
        const char* kind;
        std::uint8_t colorType, depth;
        std::vector<std::uint8_t> pixels;  // the row, 16-bit samples with equal bytes
        std::uint32_t first, second;
    } rows[] = {
        {"grey", SPNG_COLOR_TYPE_GRAYSCALE, 8, {0x00, 0x80}, 0x00000000u, 0x808080ffu},
        {"grey 16-bit", SPNG_COLOR_TYPE_GRAYSCALE, 16, {0x00, 0x00, 0xff, 0xff}, 0x00000000u, 0xffffffffu},
        {"grey and alpha", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {0x20, 0x40, 0xc0, 0xff}, 0x20202040u, 0xc0c0c0ffu},
        {"palette", SPNG_COLOR_TYPE_INDEXED, 8, {0, 1}, 0x10203040u, 0xff8000ffu},
        {"rgb 16-bit", SPNG_COLOR_TYPE_TRUECOLOR, 16, {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0xff, 0xff}, 0xff0000ffu, 0x0080ffffu},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.kind);
        auto png = EncodeRaw(row.colorType, row.depth, row.pixels);
        ASSERT_FALSE(png.empty());
        auto image = DecodePng(png);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 2);
        EXPECT_EQ(image->Pixel(0, 0), row.first);
        EXPECT_EQ(image->Pixel(1, 0), row.second);
    }
}

TEST(Png, AForgedHugeHeaderIsRefusedBeforeAllocating) {
    auto bytes = EncodePng(Image(1, 1));
    // IHDR width sits at byte 16, big-endian; the chunk's CRC is not checked by the reader.
    bytes[16] = 0x00, bytes[17] = 0x01, bytes[18] = 0x00, bytes[19] = 0x00;  // 65536 wide
    EXPECT_FALSE(DecodePng(bytes));
}

TEST(Png, PicturesOverTheDecodedImageBudgetAreRefusedFromTheirHeader) {
    auto bytes = EncodePng(Image(512, 256));  // 512 KiB decoded
    // 512 x 256 x 4 bytes is 524288, exactly the picture's size, so the limit itself is still
    // allowed. The budget applies to all decoding and is put back to its default further down.
    SetDecodedImageBudget(std::size_t(512) * 256 * 4);
    EXPECT_TRUE(DecodePng(bytes)) << "a picture exactly at the budget decodes";
    SetDecodedImageBudget(std::size_t(256) << 10);
    auto over = DecodePng(bytes);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().reason, "512 x 256 pixels, 512 KiB decoded, over the budget of 256 KiB for one picture");
    // The header alone decides: a 16384 x 16384 claim in a few bytes is refused at the default.
    SetDecodedImageBudget(kDefaultDecodedImageBudget);
    auto forged = EncodePng(Image(1, 1));
    // Width fills bytes 16 to 19 and height 20 to 23, highest byte first. Writing 0x4000 into the
    // low halves claims 16384 each way, and 16384 x 16384 x 4 bytes is 1024 MiB.
    forged[18] = 0x40, forged[19] = 0x00;  // width 16384
    forged[22] = 0x40, forged[23] = 0x00;  // height 16384
    auto claimed = DecodePng(forged);
    ASSERT_FALSE(claimed);
    EXPECT_NE(claimed.error().reason.find("16384 x 16384 pixels, 1024 MiB decoded, over the budget of 64 MiB"), std::string::npos)
        << claimed.error().Text();
}

TEST(Png, AnEmptyDataChunkBeforeThePixelsChangesNothing) {
    Image image(2, 2, 0x11223344);
    image.SetPixel(1, 0, 0xff00ff80);
    auto bytes = EncodePng(image);
    // Signature (8) and IHDR (25), then an empty IDAT chunk: length 0, "IDAT", its CRC.
    const std::uint8_t empty[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
    // Offset 33 is the first byte after IHDR. The data chunks of a PNG form one stream, so an
    // empty one in front adds nothing to it.
    bytes.insert(bytes.begin() + 33, std::begin(empty), std::end(empty));
    auto back = DecodePng(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Pixel(0, 0), 0x11223344u);
    EXPECT_EQ(back->Pixel(1, 0), 0xff00ff80u);
}

TEST(Png, AChunkClaimingMoreThanTheFileHoldsIsRefusedBeforeAllocating) {
    // After the signature (8) and IHDR (25) comes the IDAT, whose length is rewritten, or a text
    // chunk put in before it; each claims nearly 2 GiB, or more than a PNG chunk may hold at all.
    const struct {
        const char* type;
        std::uint8_t length[4];
        const char* error;
    } rows[] = {
        {"IDAT", {0x7f, 0xff, 0x00, 0x00}, "not a readable PNG (the file ends early)"},
        {"IDAT", {0x80, 0x00, 0x00, 0x00}, "not a readable PNG (chunk exceeds maximum standard length)"},
        {"tEXt", {0x7f, 0xff, 0x00, 0x00}, "not a readable PNG (the file ends early)"},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.type);
        auto bytes = EncodePng(Image(1, 1));
        // A chunk begins with 4 bytes of length and 4 of type, so the type at 37 means the length
        // is at 33. If the encoder put another chunk first, the edits below would hit the wrong
        // one.
        ASSERT_EQ(std::string(bytes.begin() + 37, bytes.begin() + 41), "IDAT");
        if (std::string(row.type) != "IDAT") {
            // Makes room for a length and a type, both overwritten below. The old IDAT then
            // follows as the contents of the text chunk.
            const std::uint8_t chunk[] = {0, 0, 0, 0, 'a', '\0', 'b', 'c'};
            bytes.insert(bytes.begin() + 33, std::begin(chunk), std::end(chunk));
            std::copy(row.type, row.type + 4, bytes.begin() + 37);
        }
        // 0x7fff0000 is within the 2^31 - 1 that PNG allows, so that claim fails only because the
        // file is shorter. 0x80000000 is past the limit and fails for that alone.
        std::copy(std::begin(row.length), std::end(row.length), bytes.begin() + 33);
        auto image = DecodePng(bytes);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().reason, row.error);
    }
}

TEST(Png, WritesWholeFilesOnly) {
    test::TempDir dir;
    auto file = dir / "shots/frame.png";
    // The folder "shots" does not exist yet; writing the file has to create it.
    ASSERT_TRUE(WritePng(file, Image(4, 4, 0x336699ff)));
    EXPECT_FALSE(std::filesystem::exists(dir / "shots/frame.png.part"));
    auto back = ReadPng(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Pixel(3, 3), 0x336699ffu);
    auto broken = ReadPng(dir.Write("broken.png", "not a png"));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().Text(), (dir / "broken.png").string() + ": not a readable PNG (it does not start as a PNG does)");
    // "shots" became a folder with the first write, so no file can take its name.
    EXPECT_FALSE(WritePng(dir / "shots", Image(4, 4))) << "a folder is in the way";
}

TEST(Textures, LoadFromTheResourcesWithMaterialsNamingTheirTexture) {
    test::Harness h;
    // The files are written before anything is loaded. Loading names them relative to the
    // resources folder and without an extension.
    WritePng(h.packagePath() / "resources/UI/bg.png", Image(2, 2, 0xffffffff));
    h.WritePackageFile("resources/UI/bg_red.mat", R"({"texture": "UI/bg", "color": "#ff0000ff"})");
    h.WritePackageFile("resources/UI/lost.mat", R"({"texture": "UI/nothing"})");
    h.WritePackageFile("resources/UI/bad.mat", R"({"color": "red"})");
    h.WritePackageFile("resources/UI/broken.png", "not a png");

    auto& res = h.world().resources();
    auto texture = res.Load<Texture>("UI/bg");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 2);
    auto material = res.Load<Material>("UI/bg_red");
    ASSERT_TRUE(material);
    // Compares pointers, not contents: the material must hold the very texture loaded above.
    EXPECT_EQ(material->mainTexture(), texture) << "the material shares the loaded texture";
    EXPECT_EQ(material->color(), (Color{1, 0, 0, 1}));
    auto lost = res.Load<Material>("UI/lost");
    ASSERT_TRUE(lost) << "a material whose texture is missing still loads";
    EXPECT_FALSE(lost->mainTexture());
    // Three failures that all give null: a colour that is not in the accepted form, a file that is
    // no PNG, and a name with no file.
    EXPECT_FALSE(res.Load<Material>("UI/bad"));
    EXPECT_FALSE(res.Load<Texture>("UI/broken"));
    EXPECT_FALSE(res.Load<Texture>("UI/none"));
}
