/*
 * Checks the game server's content and its pictures. `Content::load` is run on the shipped folder,
 * and on copies of it broken one way at a time. Both must give the `error` text a test asks for.
 * The URLs `configData` builds are checked one by one: each must point under `res/` on the given
 * base and name a PNG that `image()` serves. The two encoders, `encodePng` and `qrCodePng`, are
 * checked by reading the PNG header and the inflated pixel data straight from the bytes they
 * return.
 */
#include "tools/gameserver/Content.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>
#include <set>

#include "platform/foundation/Directories.h"
#include "tests/support/TestEnvironment.h"
#include "tools/gameserver/PngWriter.h"
#include "tools/gameserver/QrImage.h"

namespace gameserver {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The content that ships with the server, read from the source tree rather than a copy, so these
// tests see exactly what is installed.
fs::path contentDir() {
    return testenv::sourceDir() / "resources" / "server";
}

// Reads four bytes from `at` as an unsigned big-endian number, the byte order PNG uses for chunk
// lengths and sizes. Each char goes through `uint8_t` first, so bytes of 0x80 and above are not
// sign-extended. The caller must make sure `at + 3` is inside `s`.
uint32_t bigEndian(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// Width and height from a PNG's header; {0, 0} when it is no PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& png) {
    // Needs at least 24 bytes, which is the eight-byte PNG signature followed by the first chunk's
    // length, its type and the width and height fields. The first chunk's type must then be IHDR,
    // at bytes 12 to 15. `compare` returns nonzero on a mismatch, so the bare `png.compare(12, 4,
    // "IHDR")` is true when the type differs.
    if (png.size() < 24 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0 || png.compare(12, 4, "IHDR"))
        return {0, 0};
    // IHDR's data starts at byte 16, with the width there and the height at byte 20.
    return {bigEndian(png, 16), bigEndian(png, 20)};
}

TEST(ContentTest, ShippedContentLoadsWithEnoughSkins) {
    std::string error;
    // `load` returns something false on failure and fills `error`, which the assertion prints.
    auto content = Content::load(contentDir(), error);
    ASSERT_TRUE(content) << error;
    EXPECT_GE(content->skins().size(), 8u);
    bool someWithoutTail = false, someWithoutWreck = false, someHidden = false;
    for (const auto& s : content->skins()) {
        someWithoutTail |= s.tailImage.empty();
        someWithoutWreck |= s.wreckImages.empty();
        someHidden |= !s.display;
        EXPECT_FALSE(s.name.empty());
    }
    // The shipped content must include at least one skin without a tail picture, one without wreck
    // pictures and one hidden from display, so that the code paths for these optional parts get
    // loaded and tested.
    EXPECT_TRUE(someWithoutTail && someWithoutWreck && someHidden);
    // Every skin given to a new account must be one that is displayed.
    for (int64_t id : content->newAccountSkins()) EXPECT_TRUE(content->skin(id)->display);
}

// The client caches skin pictures by the last part of their URL, so two pictures with one file
// name would show the wrong image; every picture must also be a real PNG of a sensible size.
TEST(ContentTest, EveryPictureUrlIsUniqueAndServesAPng) {
    std::string error;
    auto content = Content::load(contentDir(), error);
    ASSERT_TRUE(content) << error;
    // The base URL is made up; the test only needs every picture URL to start with it followed by
    // `res/`.
    json config = content->configData("http://host:1/");
    std::set<std::string> names;
    for (const auto& skin : config["skins"]) {
        std::vector<std::string> urls = {skin["imgurl"], skin["headimgurl"], skin["snake_head_img_url"],
                                         skin["snake_food_img_url"]};
        if (skin.contains("snake_tail_img_url")) urls.push_back(skin["snake_tail_img_url"]);
        for (const auto& u : skin["snake_body_img_urls"]) urls.push_back(u);
        for (const auto& u : skin.value("snake_wreck_img_urls", json::array())) urls.push_back(u);
        for (const std::string& url : urls) {
            // `rfind(prefix, 0)` only looks at position 0, so it returns 0 only when the URL
            // starts with the prefix.
            ASSERT_EQ(url.rfind("http://host:1/res/", 0), 0u) << url;
            // The file name is the part after the last slash. This is the key the client caches
            // by, and also the name `image()` looks up.
            std::string name = url.substr(url.rfind('/') + 1);
            EXPECT_TRUE(names.insert(name).second) << "picture used twice: " << name;
            // The same name must be found among the loaded images, or the URL would point at
            // nothing.
            const std::string* png = content->image(name);
            ASSERT_NE(png, nullptr) << name;
            auto [w, h] = pngSize(*png);
            EXPECT_GE(w, 16u) << name;
            EXPECT_GE(h, 16u) << name;
        }
    }
    EXPECT_EQ(config["share_url"], "http://host:1/share");
    EXPECT_FALSE(config["share_title"].get<std::string>().empty());
}

TEST(ContentTest, BrokenContentIsReportedNotTrusted) {
    const fs::path dir = testenv::tempDir() / "content";
    fs::create_directories(dir / "images");
    // The copied folder keeps every picture, so each case below fails only because of the one
    // change it makes to content.json.
    fs::copy(contentDir() / "images", dir / "images", fs::copy_options::recursive);
    std::string text;
    ASSERT_TRUE(platform::readFile(contentDir() / "content.json", text));
    json good = json::parse(text);

    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        std::string message;
    };
    // Each case damages a fresh copy of the good JSON in one place. `message` is a piece of text
    // that the load error must contain.
    const Case cases[] = {
        {"missing picture", [](json& c) { c["skins"][0]["images"]["head"] = "nothing.png"; }, "missing picture"},
        {"no body", [](json& c) { c["skins"][0]["images"].erase("body"); }, "no body picture"},
        {"no skins", [](json& c) { c["skins"] = json::array(); }, "no skins"},
        {"unknown gift skin", [](json& c) { c["new_account"]["skins"] = {4242}; }, "unknown skin 4242"},
    };
    for (const auto& c : cases) {
        // A fresh copy each time, so the damage from one case does not carry into the next.
        json broken = good;
        c.breakIt(broken);
        ASSERT_TRUE(platform::writeFileAtomically(dir / "content.json", broken.dump()));
        std::string error;
        EXPECT_FALSE(Content::load(dir, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    // Last, a file that is not JSON at all must also fail, with some error text, even though no
    // particular wording is asked for.
    ASSERT_TRUE(platform::writeFileAtomically(dir / "content.json", "{not json"));
    std::string error;
    EXPECT_FALSE(Content::load(dir, error));
    EXPECT_FALSE(error.empty());
}

TEST(PictureTest, PngEncodingKeepsEveryPixel) {
    // Three by two pixels, four bytes each (RGBA), so 24 bytes. The alpha values vary, so a lost
    // or reordered channel would show.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::string png = encodePng(3, 2, rgba);
    EXPECT_EQ(pngSize(png), std::make_pair(3u, 2u));
    // Inflate IDAT and compare rows (each led by filter byte 0).
    uint32_t idatLength = bigEndian(png, 33);
    // This holds the encoder to writing no other chunk between IHDR and IDAT, which the fixed
    // offsets depend on.
    ASSERT_EQ(png.compare(37, 4, "IDAT"), 0);
    // Each row has one filter byte and then 3 × 4 = 12 pixel bytes, so 13 bytes per row and 26 for
    // both rows.
    std::vector<uint8_t> raw(2 * (1 + 12));
    uLongf rawSize = raw.size();
    // zlib's `uncompress` inflates the whole IDAT payload. It fails if the data is not one
    // complete zlib stream that fits into 26 bytes.
    ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(png.data() + 41), idatLength), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(raw[y * 13], 0);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(raw[y * 13 + 1 + i], rgba[y * 12 + i]);
    }
    // Three by three needs 36 bytes but only 24 are given. Like a zero size, this makes the
    // encoder return an empty string instead of an image.
    EXPECT_TRUE(encodePng(3, 3, rgba).empty()) << "pixels that do not fill the size";
    EXPECT_TRUE(encodePng(0, 0, {}).empty());
}

TEST(PictureTest, QrCodeIsASquarePngOfWholeModules) {
    // The second argument is the number of pixels per module. The checks below expect a square
    // whose side is a whole multiple of it.
    std::string png = qrCodePng("http://127.0.0.1:47800/share", 8);
    auto [w, h] = pngSize(png);
    EXPECT_EQ(w, h);
    EXPECT_EQ(w % 8, 0u);
    EXPECT_GE(w, (21u + 8u) * 8u);  // the smallest QR symbol plus its quiet zone
    // A module size of zero makes no image.
    EXPECT_TRUE(qrCodePng("x", 0).empty());
}

}  // namespace
}  // namespace gameserver
