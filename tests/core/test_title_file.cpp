// The .hvnt title file: exact layout, round trips, every reader rule that matters, damaged
// files with their error texts, and saves that fail without harming the earlier file.
#include "codecs.h"
#include "document.h"
#include "title_file.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// [SECTION] Helpers

std::vector<uint8_t> read_bytes(const fs::path& p) {
    // Reads the whole file into a byte vector; a file that cannot be opened yields an empty
    // vector.
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Copies four bytes in host order, which matches container's least-significant-byte-first layout
// on a little-endian host.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::string json_of(const std::vector<uint8_t>& file) {
    // The JSON length sits at offset 8 and the JSON text starts at 12, after the 4-byte magic and
    // 4-byte version.
    return std::string(reinterpret_cast<const char*>(file.data()) + 12, u32_at(file, 8));
}

// A container around a JSON text, with raw entries appended as given.
std::vector<uint8_t> container(const std::string& json, uint32_t count = 0,
                               const std::vector<uint8_t>& entries = {}) {
    // The magic "HVNT" followed by version 1 as a four-byte little-endian number.
    std::vector<uint8_t> b = {'H', 'V', 'N', 'T', 1, 0, 0, 0};
    auto put32 = [&](uint32_t v) {
        // Writes v least significant byte first, the order the reader expects.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    put32(uint32_t(json.size()));
    b.insert(b.end(), json.begin(), json.end());
    // The asset count is written as given and the entries appended raw, so a test can build a file
    // whose count and entries disagree.
    put32(count);
    b.insert(b.end(), entries.begin(), entries.end());
    return b;
}

tc::TitleContent read_ok(const std::vector<uint8_t>& bytes) {
    tc::TitleContent c;
    std::string error;
    // On failure the reader's error text is printed with the failed expectation and the partly
    // filled content is still returned.
    EXPECT_TRUE(tc::read_title_content(bytes.data(), bytes.size(), c, error)) << error;
    return c;
}

std::string read_error(const std::vector<uint8_t>& bytes) {
    tc::TitleContent c;
    std::string error;
    EXPECT_FALSE(tc::read_title_content(bytes.data(), bytes.size(), c, error));
    return error;
}

// The first object of a title whose JSON holds just that object description.
tc::TitleObject read_one_object(const std::string& object_json) {
    tc::TitleContent c = read_ok(container("{\"objects\":[" + object_json + "]}"));
    EXPECT_EQ(c.objects.size(), 1u);
    // An empty result returns a default object, so a failed count check does not also index out of
    // range.
    return c.objects.empty() ? tc::TitleObject{} : c.objects[0];
}

std::vector<uint8_t> gradient_pixels(uint32_t w, uint32_t h) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    // A byte pattern of i * 7 + i / 13 that is not uniform, so a round trip that mixes up pixels
    // would show.
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + i / 13);
    return p;
}

// Fake codecs: a decoder that always gives a 1 x 1 picture, and the release entry.
uint8_t* one_pixel_decoder(const uint8_t*, uint64_t, int32_t* w, int32_t* h) {
    *w = 1;
    *h = 1;
    // Four zeroed bytes are one RGBA pixel; they are released through release_buffer, which frees
    // them.
    return static_cast<uint8_t*>(std::calloc(4, 1));
}
void release_buffer(void* p) { std::free(p); }

void use_stb_codecs() { hv_register_codecs(); }
void use_no_encoder() {
    // Starts from the registered table and drops only the PNG encoder, so assets are written raw
    // while decoding still works.
    CodecTable t = hv_codec_table();
    t.encode_png = nullptr;
    tc_set_codecs(&t);
}
void use_no_codecs() {
    // Every entry null: no encoder, no decoder, nothing to release.
    CodecTable t{nullptr, nullptr, nullptr, nullptr};
    tc_set_codecs(&t);
}

class TitleFile : public ::testing::Test {
protected:
    hvtest::TestFolder dir{"hv_title_file"};
    // Tests replace the global codec table, so both SetUp and TearDown put the registered codecs
    // back.
    void SetUp() override { use_stb_codecs(); }
    void TearDown() override { use_stb_codecs(); }
    std::string path(const char* name) const { return (dir / name).string(); }
};

// A title using every kind and most fields, with values that survive 4-decimal rounding and
// 8-bit colours, so that it reads back exactly.
TitleDocument* rich_title() {
    tc::TitleContent c;
    c.name = "Evening news \xE2\x80\x94 \"lower third\"";
    c.width = 1280;
    c.height = 720;
    tc::add_asset(c, "logo", 5, 3, gradient_pixels(5, 3));   // id 1
    // No image object points at asset 2, so saving leaves it out.
    tc::add_asset(c, "unused", 2, 2, gradient_pixels(2, 2)); // id 2, dropped on save

    TitleDocument* doc = tc::make_document(std::move(c));
    tc_add_object(doc, TC_KIND_RECT);
    tc_add_object(doc, TC_KIND_TEXT);
    tc_add_object(doc, TC_KIND_ELLIPSE);
    tc_add_object(doc, TC_KIND_IMAGE);
    tc::TitleContent& content = tc::content_of(*doc);

    tc::TitleObject& box = content.objects[0];
    box.fill = {1, 0.2f, 0, 0.6f};
    // Gradient angle 45.5 and the other values fit in four decimals, so they read back exactly.
    box.fillGradient = {1, {0, 0, 1, 1}, 45.5f};
    box.stroke = {0, 1, 0, 1};
    box.strokeWidth = 3.25f;
    box.cornerRadius = 12;
    box.shadowBlur = 8;
    box.shadowX = -4;
    box.shadowColor = {0.2f, 0.4f, 0.6f, 0.8f};
    box.skewX = -12.5f;
    box.feather = 2;
    box.reflect = 0.5f;
    box.reflectSize = 0.25f;
    box.reflectGap = -10;
    box.scale = 1.5f;
    box.locked = true;
    box.in = {TC_EFFECT_SLIDE, TC_FROM_BOTTOM, TC_EASE_OVERSHOOT, 0.25f, 1.5f};
    box.keys[TC_KEY_POSITION] = {{0, 10, 20, TC_INTERP_EASE}, {1.5f, 110.5f, -20, TC_INTERP_HOLD}};
    box.keys[TC_KEY_OPACITY] = {{0.5f, 0.25f, 0, TC_INTERP_LINEAR}};

    tc::TitleObject& text = content.objects[1];
    text.text = "Line one\nLine \"two\"\t\xC3\xA9";
    text.font = "Inter";
    text.fontSize = 72.5f;
    text.color = {1, 1, 0, 1};
    text.colorGradient = {1, {1, 0, 0, 1}, 270};
    text.alignH = 2;
    text.alignV = 0;
    text.autofit = false;
    text.wrap = true;
    text.outlineColor = {0, 0, 0, 0.4f};
    text.outlineWidth = 1.5f;
    text.lineSpacing = 1.25f;
    text.visible = false;
    text.keys[TC_KEY_SCALE] = {{2, 3, 0, TC_INTERP_LINEAR}};
    text.keys[TC_KEY_ROTATION] = {{0, 0, 0, TC_INTERP_LINEAR}, {4, 360, 0, TC_INTERP_EASE}};

    content.objects[2].fill = {0, 0, 1, 1};

    // Fields a kind does not use are not saved: keep them at what they read back as.
    for (tc::TitleObject& ob : content.objects) {
        if (ob.kind != TC_KIND_TEXT) ob.text.clear();
    }

    tc::TitleObject& image = content.objects[3];
    image.asset = 1;
    image.keepAspect = false;
    image.rotation = 30;
    image.opacity = 0.75f;
    // Delay 600 and duration 60 sit at the upper ends the reader clamps to, so they survive a
    // round trip.
    image.out = {TC_EFFECT_TYPEWRITER, TC_FROM_RIGHT, TC_EASE_SMOOTH, 600, 60};
    return doc;
}

// [SECTION] Layout of what is written

TEST_F(TitleFile, NewTitleIsHeaderJsonAndNoAssets) {
    TitleDocument* doc = tc_new_title(1920, 1080);
    std::vector<uint8_t> file = tc::write_title_bytes(tc::content_of(*doc));
    tc_free_title(doc);

    const std::string expected_json =
            "{\n  \"assets\": [],\n  \"format\": \"Halvorn Title\",\n  \"height\": 1080,\n"
            "  \"name\": \"Untitled\",\n  \"nextId\": 1,\n  \"objects\": [],\n  \"version\": 1,\n"
            "  \"width\": 1920\n}";
    // 12 header bytes, the JSON, then 4 bytes for the asset count.
    ASSERT_EQ(file.size(), 12 + expected_json.size() + 4);
    EXPECT_EQ(std::memcmp(file.data(), "HVNT", 4), 0);
    EXPECT_EQ(u32_at(file, 4), 1u);
    EXPECT_EQ(json_of(file), expected_json);
    EXPECT_EQ(u32_at(file, 12 + expected_json.size()), 0u);
}

// Which keys an object description holds, by kind and value.
TEST_F(TitleFile, KeysWrittenPerKind) {
    // Lists the member names of the written object in order, each followed by a space; the
    // expected strings are alphabetical.
    auto keys_of = [](const tc::TitleObject& ob) {
        tc::TitleContent c;
        c.objects.push_back(ob);
        tc::JsonValue root = tc::title_json(c);
        std::string keys;
        for (const auto& [k, v] : root.get_array("objects")[0].members()) keys += k + " ";
        return keys;
    };
    tc::TitleObject ob;
    ob.kind = TC_KIND_RECT;
    EXPECT_EQ(keys_of(ob), "cornerRadius fill h id in locked name opacity out rotation stroke "
                           "strokeWidth type visible w x y ");
    ob.kind = TC_KIND_IMAGE;
    EXPECT_EQ(keys_of(ob),
              "asset h id in keepAspect locked name opacity out rotation type visible w x y ");
    ob.kind = TC_KIND_TEXT;
    EXPECT_EQ(keys_of(ob), "alignH alignV autofit color cornerRadius fill font fontSize h id in "
                           "lineSpacing locked name opacity out outlineColor outlineWidth rotation "
                           "shadowColor shadowX shadowY text type visible w wrap x y ");

    // Only the offset of a box's shadow makes its colour worth saving.
    ob.kind = TC_KIND_ELLIPSE;
    ob.shadowColor = {1, 0, 0, 1};
    EXPECT_EQ(keys_of(ob).find("shadowColor"), std::string::npos);
    ob.shadowY = 2;
    EXPECT_NE(keys_of(ob).find("shadowColor shadowX shadowY"), std::string::npos);

    // Values away from their defaults bring their keys.
    ob.scale = 2;
    ob.skewY = 1;
    ob.reflectSize = 0.4f;
    ob.fillGradient.enabled = 1;
    ob.keys[TC_KEY_ROTATION] = {{1, 2, 0, 0}};
    const std::string k = keys_of(ob);
    for (const char* key : {"scale", "skewY", "reflectSize", "fillGradient", "keys"})
        EXPECT_NE(k.find(std::string(key) + " "), std::string::npos) << key;
    // "reflect " carries a trailing space so it does not match inside reflectSize or reflectGap.
    for (const char* key : {"skewX", "feather", "reflect ", "reflectGap", "shadowBlur"})
        EXPECT_EQ(k.find(key), std::string::npos) << key;
}

// A value unlike the field's own, that a file holds exactly (4 decimals, whole colour bytes).
void change_field(ObjectRecord& r, const ObjectField& f) {
    // Addresses the field through the table's byte offset, so one function can change any row.
    void* at = reinterpret_cast<uint8_t*>(&r) + f.offset;
    // Each channel is a whole number over 255, so 8-bit colour storage holds it exactly.
    const Rgba colour{51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 204 / 255.0f};
    switch (f.type) {
    case TC_FIELD_STRING:
    case TC_FIELD_FONT: std::strcpy(static_cast<char*>(at), "Z\xC3\xBCrich"); break;
    case TC_FIELD_FLOAT: {
        float& v = *static_cast<float*>(at);
        // Steps up by 0.5 unless the maximum caps it at the current value; then it steps down,
        // e.g. 1 with a maximum of 1 becomes 0.5.
        const float up = std::min(v + 0.5f, f.max);
        v = up != v ? up : v - 0.5f;
        break;
    }
    case TC_FIELD_INT: {
        int32_t& v = *static_cast<int32_t*>(at);
        // Steps up by one unless that passes max; a field at 2 with max 2 becomes 1.
        v = float(v + 1) <= f.max ? v + 1 : v - 1;
        break;
    }
    // Flipping the lowest bit turns 0 into 1 and 1 into 0.
    case TC_FIELD_FLAG: *static_cast<int32_t*>(at) ^= 1; break;
    case TC_FIELD_COLOR: *static_cast<Rgba*>(at) = colour; break;
    case TC_FIELD_GRADIENT: *static_cast<Gradient*>(at) = {1, colour, 45}; break;
    // The changed asset id only has to show whether the field is saved; no asset with id 7 exists.
    case TC_FIELD_ASSET: *static_cast<uint32_t*>(at) = 7; break;
    case TC_FIELD_PRESET:
        *static_cast<AnimPreset*>(at) = {TC_EFFECT_SLIDE, TC_FROM_TOP, TC_EASE_SMOOTH, 0.25f, 1.5f};
        break;
    default: break;
    }
}

// Each field of the table, changed on a layer of each kind: a save keeps it exactly for the kinds
// it applies to; for the others it is left out and reads back as something else.
TEST_F(TitleFile, EveryFieldIsSavedForItsKinds) {
    int32_t count = 0;
    const ObjectField* fields = tc_object_fields(&count);
    auto before = std::make_unique<ObjectRecord>();
    auto after = std::make_unique<ObjectRecord>();
    // The loop walks the kinds as consecutive values from TC_KIND_TEXT to TC_KIND_ELLIPSE.
    for (int32_t kind = TC_KIND_TEXT; kind <= TC_KIND_ELLIPSE; ++kind) {
        for (int32_t i = 0; i < count; ++i) {
            const ObjectField& f = fields[i];
            if (f.type == TC_FIELD_ID || f.type == TC_FIELD_KIND || f.type == TC_FIELD_KEYS)
                continue; // read only; tracks have tests of their own
            SCOPED_TRACE(std::string(f.key) + " on " + tc_kind_name(kind));
            TitleDocument* doc = tc_new_title(1920, 1080);
            tc_add_object(doc, uint32_t(kind));
            tc_get_object(doc, 0, before.get());
            // A nonzero blur makes the shadow show on every kind, so shadow colour and offsets are
            // saved wherever the table says they apply.
            before->shadowBlur = 2; // a shadow that shows: saved for every kind
            change_field(*before, f);
            tc_set_object(doc, 0, before.get());
            // Reading back after set makes the record hold the stored, clamped values, so the
            // comparison is against what the document really kept.
            tc_get_object(doc, 0, before.get());
            const std::vector<uint8_t> bytes = tc::write_title_bytes(tc::content_of(*doc));
            tc_free_title(doc);
            tc::Failure failure;
            doc = tc::read_title_bytes(bytes.data(), bytes.size(), failure);
            ASSERT_NE(doc, nullptr) << failure.text;
            tc_get_object(doc, 0, after.get());
            tc_free_title(doc);

            const char* a = reinterpret_cast<const char*>(before.get()) + f.offset;
            const char* b = reinterpret_cast<const char*>(after.get()) + f.offset;
            const bool text = f.type == TC_FIELD_STRING || f.type == TC_FIELD_FONT;
            // Text fields compare up to their zero byte, since bytes after it are not saved; other
            // fields compare all their bytes.
            const bool kept = text ? std::strcmp(a, b) == 0 : std::memcmp(a, b, f.size) == 0;
            // A field must survive exactly when the bit for this kind, 1u << kind, is set in its
            // kinds.
            EXPECT_EQ(kept, (f.kinds & (1u << kind)) != 0);
        }
    }
}

// Exact text of one image description: sorted keys, both presets written even at defaults, x
// rounded to four decimals (0.123456 to 0.1235), and key arrays holding y only on the position
// track.
TEST_F(TitleFile, ObjectDescriptionText) {
    tc::TitleContent c;
    tc::TitleObject ob;
    ob.kind = TC_KIND_IMAGE;
    ob.id = 4;
    ob.name = "Logo";
    ob.x = 0.123456f;
    ob.asset = 3;
    ob.opacity = 0.3f;
    ob.fill = {2, -1, 0.5f, 0.2f};
    ob.keys[TC_KEY_POSITION] = {{1, 10, 20, TC_INTERP_HOLD}};
    ob.keys[TC_KEY_OPACITY] = {{0.5f, 1, 0, TC_INTERP_EASE}};
    c.objects.push_back(ob);
    const std::string json = tc::write_json(tc::title_json(c).get_array("objects")[0]);
    EXPECT_EQ(json,
              "{\n  \"asset\": 3,\n  \"h\": 120,\n  \"id\": 4,\n"
              "  \"in\": {\n    \"delay\": 0,\n    \"duration\": 0.5,\n    \"ease\": \"out\",\n"
              "    \"effect\": \"none\",\n    \"from\": \"left\"\n  },\n"
              "  \"keepAspect\": true,\n"
              "  \"keys\": {\n    \"opacity\": [\n      [\n        0.5,\n        1,\n"
              "        \"ease\"\n      ]\n    ],\n    \"position\": [\n      [\n        1,\n"
              "        10,\n        20,\n        \"hold\"\n      ]\n    ]\n  },\n"
              "  \"locked\": false,\n  \"name\": \"Logo\",\n  \"opacity\": 0.3,\n"
              "  \"out\": {\n    \"delay\": 0,\n    \"duration\": 0.5,\n    \"ease\": \"out\",\n"
              "    \"effect\": \"none\",\n    \"from\": \"left\"\n  },\n"
              "  \"rotation\": 0,\n  \"type\": \"image\",\n  \"visible\": true,\n  \"w\": 400,\n"
              "  \"x\": 0.1235,\n  \"y\": 0\n}");
    // Components clamp to 0..1 and round: r 2 gives FF, g -1 gives 00, b 0.5 × 255 = 127.5 gives
    // 80, a 0.2 × 255 = 51 gives 33.
    EXPECT_EQ(tc::format_colour(ob.fill), "#FF0080"
                                          "33");
    // 0.0019 × 255 ≈ 0.48 rounds to 00, 0.002 × 255 = 0.51 rounds to 01, NaN gives 00.
    EXPECT_EQ(tc::format_colour({0.0019f, 0.002f, std::nanf(""), 1}), "#000100FF");
}

// [SECTION] Round trips

TEST_F(TitleFile, SaveOpenSaveIsByteIdentical) {
    TitleDocument* doc = rich_title();
    ASSERT_EQ(tc_save_title(doc, path("a.hvnt").c_str()), 0);
    TitleDocument* reopened = tc_open_title(path("a.hvnt").c_str());
    ASSERT_NE(reopened, nullptr) << tc_last_error();
    ASSERT_EQ(tc_save_title(reopened, path("b.hvnt").c_str()), 0);
    const std::vector<uint8_t> a = read_bytes(path("a.hvnt"));
    EXPECT_EQ(a, read_bytes(path("b.hvnt")));
    // The save went through a temporary file next to the target, and that file is gone afterwards.
    EXPECT_FALSE(fs::exists(path("a.hvnt.tmp")));

    // Every field of every object came back, and the unused asset is gone.
    TitleInfo info{};
    tc_title_info(reopened, &info);
    EXPECT_STREQ(info.name, "Evening news \xE2\x80\x94 \"lower third\"");
    EXPECT_EQ(info.width, 1280u);
    // A freshly opened title starts at revision 1, clean and with nothing to undo.
    EXPECT_EQ(info.revision, 1u);
    EXPECT_EQ(info.dirty, 0);
    EXPECT_EQ(info.canUndo, 0);
    ASSERT_EQ(info.objectCount, 4u);
    for (int32_t i = 0; i < 4; ++i) {
        auto before = std::make_unique<ObjectRecord>();
        auto after = std::make_unique<ObjectRecord>();
        // Zeroing both records first makes unused bytes equal, so memcmp compares only what
        // tc_get_object wrote.
        std::memset(before.get(), 0, sizeof(ObjectRecord));
        std::memset(after.get(), 0, sizeof(ObjectRecord));
        tc_get_object(doc, i, before.get());
        tc_get_object(reopened, i, after.get());
        EXPECT_EQ(std::memcmp(before.get(), after.get(), sizeof(ObjectRecord)), 0)
                << "object " << i;
    }
    const tc::TitleContent& rc = tc::content_of(*reopened);
    ASSERT_EQ(rc.assets.size(), 1u);
    EXPECT_EQ(rc.assets[0].name, "logo");
    EXPECT_EQ(*rc.assets[0].pixels, gradient_pixels(5, 3));
    EXPECT_EQ(rc.nextId, tc::content_of(*doc).nextId);
    tc_free_title(doc);
    tc_free_title(reopened);
}

TEST_F(TitleFile, AssetsStoredAsPngOrRaw) {
    TitleDocument* doc = rich_title();
    const std::vector<uint8_t> png_file = tc::write_title_bytes(tc::content_of(*doc));
    // The first entry follows the 12-byte header, the JSON and the 4-byte asset count; its tag
    // sits 4 bytes in, after the entry's id.
    const size_t entry = 12 + u32_at(png_file, 8) + 4;
    EXPECT_EQ(u32_at(png_file, entry - 4), 1u);
    EXPECT_EQ(std::memcmp(png_file.data() + entry + 4, "PNG ", 4), 0);

    // Without an encoder the pixels go in raw, and open again without any decoder.
    use_no_encoder();
    const std::vector<uint8_t> raw_file = tc::write_title_bytes(tc::content_of(*doc));
    EXPECT_EQ(std::memcmp(raw_file.data() + entry + 4, "RAW ", 4), 0);
    // A raw entry is a 24-byte head (id, tag, width, height, 8-byte length) plus 5 × 3 × 4 = 60
    // pixel bytes.
    EXPECT_EQ(raw_file.size(), entry + 24 + 5 * 3 * 4);
    // Raw entries need no codec at all to read back.
    use_no_codecs();
    tc::TitleContent raw = read_ok(raw_file);
    ASSERT_EQ(raw.assets.size(), 1u);
    EXPECT_EQ(raw.assets[0].width, 5u);
    EXPECT_EQ(*raw.assets[0].pixels, gradient_pixels(5, 3));

    // A PNG entry needs the decoder.
    EXPECT_EQ(read_error(png_file), "could not decode image asset 1");
    use_stb_codecs();
    EXPECT_EQ(*read_ok(png_file).assets[0].pixels, gradient_pixels(5, 3));
    tc_free_title(doc);
}

// Two image objects share asset 2, which is written once; a text object's asset value does not
// keep asset 1.
TEST_F(TitleFile, OnlyUsedAssetsAreSavedOnce) {
    tc::TitleContent c;
    tc::add_asset(c, "a", 1, 1, {1, 2, 3, 4});
    tc::add_asset(c, "b", 1, 1, {5, 6, 7, 8});
    for (int i = 0; i < 2; ++i) {
        tc::TitleObject ob;
        ob.kind = TC_KIND_IMAGE;
        ob.asset = 2;
        c.objects.push_back(ob);
    }
    tc::TitleObject text; // a text object's "asset" field does not keep a picture
    text.asset = 1;
    c.objects.push_back(text);

    tc::TitleContent back = read_ok(tc::write_title_bytes(c));
    ASSERT_EQ(back.assets.size(), 1u);
    EXPECT_EQ(back.assets[0].id, 2u);
    EXPECT_EQ(back.assets[0].name, "b");

    c.objects.clear();
    const std::vector<uint8_t> file = tc::write_title_bytes(c);
    // With no objects the file ends in an asset count of 0 and the JSON lists no assets.
    EXPECT_EQ(u32_at(file, file.size() - 4), 0u);
    EXPECT_NE(json_of(file).find("\"assets\": []"), std::string::npos);
    // Writing filters only the output; the content still holds both assets.
    EXPECT_EQ(c.assets.size(), 2u); // the content itself keeps its assets
}

// For raw and PNG storage alike, every strict prefix of a valid file must fail with the
// damaged-file text.
TEST_F(TitleFile, EveryPrefixOfAFileIsDamagedAndTrailingBytesAreIgnored) {
    TitleDocument* doc = rich_title();
    tc::add_asset(tc::content_of(*doc), "raw", 2, 2, gradient_pixels(2, 2));
    tc::TitleObject second;
    second.kind = TC_KIND_IMAGE;
    second.asset = tc::content_of(*doc).assets.back().id;
    tc::content_of(*doc).objects.push_back(second);
    std::vector<uint8_t> file;
    for (bool png : {false, true}) {
        // Without an encoder the assets go in raw; the codecs are restored before reading so the
        // PNG version decodes.
        png ? use_stb_codecs() : use_no_encoder();
        file = tc::write_title_bytes(tc::content_of(*doc));
        use_stb_codecs();
        for (size_t n = 0; n < file.size(); ++n) {
            // Prefixes run from 0 bytes to one byte short of the whole file.
            std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
            ASSERT_EQ(read_error(cut), tc::kDamagedTitleText) << "prefix of " << n << " bytes";
        }
    }
    // Bytes after the last entry are ignored.
    file.insert(file.end(), {'x', 'y', 'z'});
    EXPECT_EQ(read_ok(file).assets.size(), 2u);
    tc_free_title(doc);
}

// [SECTION] Reader rules

TEST_F(TitleFile, TitleFieldsAndNextId) {
    struct Case {
        const char* json;
        uint32_t width, height, nextId;
        const char* name;
    } cases[] = {
            {"{}", 1920, 1080, 1, "Untitled"},
            {"[]", 1920, 1080, 1, "Untitled"},
            {R"({"width":0,"height":-5,"name":7})", 1, 1, 1, "Untitled"},
            {R"({"width":640.9,"height":"720","name":""})", 640, 1080, 1, ""},
            {R"({"width":1e20,"nextId":0})", 4294967295u, 1080, 1, "Untitled"},
            {R"({"nextId":3,"objects":[{"id":10},{"id":-4}]})", 1920, 1080, 11, "Untitled"},
            {R"({"nextId":50,"objects":[{"id":10}]})", 1920, 1080, 50, "Untitled"},
            {R"({"objects":[{"id":2147483647}]})", 1920, 1080, 2147483648u, "Untitled"},
    };
    // Non-object roots and unusable values give defaults; width 640.9 truncates to 640, 1e20
    // saturates, and nextId becomes at least the largest object id plus one (10 gives 11,
    // INT32_MAX gives 2147483648).
    for (const Case& c : cases) {
        tc::TitleContent t = read_ok(container(c.json));
        EXPECT_EQ(t.width, c.width) << c.json;
        EXPECT_EQ(t.height, c.height) << c.json;
        EXPECT_EQ(t.nextId, c.nextId) << c.json;
        EXPECT_EQ(t.name, c.name) << c.json;
    }
    // Asset ids count too, and asset names come from the first matching description.
    std::vector<uint8_t> raw = {12, 0, 0, 0, 'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0,
                                0,  0, 4, 0, 0,   0,   0,   0,   0, 0, 9, 9, 9, 9};
    // Asset 5 has no entry and is not kept; id 12 takes the first name given, and nextId rises
    // from 3 to 13.
    tc::TitleContent t = read_ok(container(
            R"({"nextId":3,"assets":[{"id":5,"name":"x"},{"id":12,"name":"first"},{"id":12,"name":"second"}]})",
            1, raw));
    ASSERT_EQ(t.assets.size(), 1u);
    EXPECT_EQ(t.assets[0].name, "first");
    EXPECT_EQ(t.nextId, 13u);
    // A file of version 0 reads like version 1.
    std::vector<uint8_t> v0 = container("{}");
    // Byte 4 is the low byte of the version.
    v0[4] = 0;
    read_ok(v0);
}

TEST_F(TitleFile, ObjectDefaultsWhenAbsent) {
    tc::TitleObject text = read_one_object("{}");
    EXPECT_EQ(text.kind, TC_KIND_TEXT);
    EXPECT_EQ(text.fill.a, 0.0f);
    EXPECT_EQ(text.w, 400);
    EXPECT_EQ(text.h, 120);
    EXPECT_EQ(text.in.effect, TC_EFFECT_NONE); // a freshly added object would have fade
    EXPECT_EQ(text.in.ease, TC_EASE_OUT);
    EXPECT_EQ(text.in.duration, 0.5f);
    EXPECT_EQ(text.out.duration, 0.5f);
    EXPECT_TRUE(text.visible && text.autofit && text.keepAspect);
    EXPECT_FALSE(text.locked || text.wrap);
    EXPECT_EQ(text.alignV, 1);
    EXPECT_EQ(text.shadowColor.a, 0.6f);
    EXPECT_FALSE(text.fillGradient.enabled);

    tc::TitleObject rect = read_one_object(R"({"type":"rect","fill":"red"})");
    // "red" is not a # hex colour, so the rect keeps its default fill, whose red is 0.11 and alpha
    // 1.
    EXPECT_EQ(rect.fill.r, 0.11f);
    EXPECT_EQ(rect.fill.a, 1.0f);
    // An unknown type name reads as text.
    EXPECT_EQ(read_one_object(R"({"type":"circle"})").kind, TC_KIND_TEXT);
    EXPECT_EQ(read_one_object(R"(5)").kind, TC_KIND_TEXT); // not an object: all defaults
    EXPECT_EQ(read_one_object(R"({"type":"ellipse"})").kind, TC_KIND_ELLIPSE);
}

TEST_F(TitleFile, FlagsColoursAndGradients) {
    struct FlagCase {
        const char* value;
        bool visible, locked;
    } flags[] = {{"true", true, true}, {"false", false, false}, {"0", false, false},
                 {"0.5", true, true},  {"\"no\"", true, false}, {"null", true, false}};
    // visible and keepAspect default to true, locked and wrap to false; numbers count as true when
    // nonzero, while strings and null leave the default.
    for (const FlagCase& f : flags) {
        tc::TitleObject ob =
                read_one_object(std::string("{\"visible\":") + f.value + ",\"locked\":" + f.value +
                                ",\"keepAspect\":" + f.value + ",\"wrap\":" + f.value + "}");
        EXPECT_EQ(ob.visible, f.visible) << f.value;
        EXPECT_EQ(ob.keepAspect, f.visible) << f.value;
        EXPECT_EQ(ob.locked, f.locked) << f.value;
        EXPECT_EQ(ob.wrap, f.locked) << f.value;
    }

    struct ColourCase {
        const char* value;
        Rgba expected; // the stroke default (1, 1, 1, 1) when unreadable
    } colours[] = {{"\"#FF000080\"", {1, 0, 0, 128 / 255.0f}},
                   {"\"##00ff00\"", {0, 1, 0, 1}},
                   {"\"#fff\"", {1, 1, 1, 1}},
                   {"\"00FF00\"", {1, 1, 1, 1}},
                   {"\"#00GG00\"", {1, 1, 1, 1}},
                   {"\"#0000FF00FF\"", {1, 1, 1, 1}},
                   {"255", {1, 1, 1, 1}}};
    // Eight hex digits give alpha, the "##" form reads as green; digits without #, bad digits, ten
    // digits or a number leave the stroke default.
    for (const ColourCase& c : colours) {
        Rgba s = read_one_object(std::string("{\"type\":\"rect\",\"stroke\":") + c.value + "}")
                         .stroke;
        EXPECT_EQ(s.r, c.expected.r) << c.value;
        EXPECT_EQ(s.g, c.expected.g) << c.value;
        EXPECT_EQ(s.b, c.expected.b) << c.value;
        EXPECT_EQ(s.a, c.expected.a) << c.value;
    }

    // An empty gradient object turns the gradient on with angle 90 and an opaque end colour; a
    // non-object leaves it off.
    tc::TitleObject g = read_one_object(R"({"fillGradient":{},"colorGradient":true})");
    EXPECT_TRUE(g.fillGradient.enabled);
    EXPECT_EQ(g.fillGradient.angle, 90);
    EXPECT_EQ(g.fillGradient.to.a, 1);
    EXPECT_FALSE(g.colorGradient.enabled);
    g = read_one_object(R"({"fillGradient":{"to":"#00FF00","angle":-30}})");
    EXPECT_EQ(g.fillGradient.to.g, 1);
    EXPECT_EQ(g.fillGradient.angle, -30); // angles are not clamped on reading
}

// Reading clamps scale, skew, shadow blur, feather and the reflection values, but takes opacity,
// w, alignH and fontSize as they are; a negative asset becomes 0 and an id of 1e12 becomes
// INT32_MAX.
TEST_F(TitleFile, ClampsAndValuesTakenAsTheyAre) {
    tc::TitleObject ob = read_one_object(
            R"({"scale":500,"skewX":100,"skewY":-90,"shadowBlur":-3,"feather":-1,"reflect":2,)"
            R"("reflectSize":0,"opacity":2,"w":0,"alignH":7,"fontSize":0,"asset":-4,"id":1e12})");
    EXPECT_EQ(ob.scale, 100);
    EXPECT_EQ(ob.skewX, 75);
    EXPECT_EQ(ob.skewY, -75);
    EXPECT_EQ(ob.shadowBlur, 0);
    EXPECT_EQ(ob.feather, 0);
    EXPECT_EQ(ob.reflect, 1);
    EXPECT_EQ(ob.reflectSize, 0.05f);
    EXPECT_EQ(ob.opacity, 2);
    EXPECT_EQ(ob.w, 0);
    EXPECT_EQ(ob.alignH, 7);
    EXPECT_EQ(ob.fontSize, 0);
    EXPECT_EQ(ob.asset, 0u);
    EXPECT_EQ(ob.id, INT32_MAX);
    // A negative scale is held at 0.
    EXPECT_EQ(read_one_object(R"({"scale":-1,"reflect":-1,"reflectSize":3})").scale, 0);
}

// Effect, side and ease are matched by name; delay is held to 0..600 and duration to 0..60; a
// numeric "from" is no name and leaves the default.
TEST_F(TitleFile, AnimationPresets) {
    tc::TitleObject ob = read_one_object(
            R"({"in":{"effect":"zoom","from":"top","ease":"smooth","delay":700,"duration":-1},)"
            R"("out":{"effect":"Fade","from":2,"ease":"linear","delay":-5,"duration":90}})");
    EXPECT_EQ(ob.in.effect, TC_EFFECT_ZOOM);
    EXPECT_EQ(ob.in.from, TC_FROM_TOP);
    EXPECT_EQ(ob.in.ease, TC_EASE_SMOOTH);
    EXPECT_EQ(ob.in.delay, 600);
    EXPECT_EQ(ob.in.duration, 0);
    EXPECT_EQ(ob.out.effect, TC_EFFECT_NONE); // names are case-sensitive
    EXPECT_EQ(ob.out.from, TC_FROM_LEFT);
    EXPECT_EQ(ob.out.ease, TC_EASE_LINEAR);
    EXPECT_EQ(ob.out.delay, 0);
    EXPECT_EQ(ob.out.duration, 60);
    // An empty preset gets default ease and duration; a preset given as a string is ignored.
    ob = read_one_object(R"({"in":{},"out":"fade"})");
    EXPECT_EQ(ob.in.ease, TC_EASE_OUT);
    EXPECT_EQ(ob.in.duration, 0.5f);
    EXPECT_EQ(ob.out.effect, TC_EFFECT_NONE);
}

// Non-array entries such as 5 are skipped; on position the interp name is element 3, elsewhere
// element 2; a track given as an object, or an unknown track name, gives no keys.
TEST_F(TitleFile, Keyframes) {
    tc::TitleObject ob = read_one_object(
            R"({"keys":{"position":[[1,10,20,"hold"],["x"],5,[2,1,2,3,"ease"],[700,1,1,"ease"]],)"
            R"("scale":[[2,3,"ease"],[1,2,"hold",9]],"rotation":{"0":[1,2]},"opacity":[[0.5,0.25,0.3]],)"
            R"("bogus":[[1,1]]}})");
    const auto& pos = ob.keys[TC_KEY_POSITION];
    ASSERT_EQ(pos.size(), 4u);
    EXPECT_EQ(pos[0].time, 0); // ["x"]: time 0, value 0
    EXPECT_EQ(pos[0].x, 0);
    EXPECT_EQ(pos[1].time, 1);
    EXPECT_EQ(pos[1].x, 10);
    EXPECT_EQ(pos[1].y, 20);
    EXPECT_EQ(pos[1].interp, TC_INTERP_HOLD);
    EXPECT_EQ(pos[2].time, 2);
    EXPECT_EQ(pos[2].interp, TC_INTERP_LINEAR); // element 3 is a number, not a name
    EXPECT_EQ(pos[3].time, 600);                // normalised: clamped
    const auto& scale = ob.keys[TC_KEY_SCALE];
    ASSERT_EQ(scale.size(), 2u); // sorted by time
    EXPECT_EQ(scale[0].time, 1);
    EXPECT_EQ(scale[0].interp, TC_INTERP_HOLD);
    EXPECT_EQ(scale[1].interp, TC_INTERP_EASE);
    // Tracks other than position read no y, so it stays 0.
    EXPECT_EQ(scale[1].y, 0);
    EXPECT_TRUE(ob.keys[TC_KEY_ROTATION].empty());
    ASSERT_EQ(ob.keys[TC_KEY_OPACITY].size(), 1u);
    EXPECT_EQ(ob.keys[TC_KEY_OPACITY][0].x, 0.25f);

    // More than 48 keys in a file keep the first 48 after sorting.
    std::string many = "{\"keys\":{\"rotation\":[";
    // Sixty keys with times 0 to 59; after sorting only the first 48 remain.
    for (int i = 0; i < 60; ++i)
        many += (i ? "," : "") + std::string("[") + std::to_string(i) + ",1]";
    EXPECT_EQ(read_one_object(many + "]}}").keys[TC_KEY_ROTATION].size(), 48u);
}

// [SECTION] Damaged files

TEST_F(TitleFile, TheFullestLayerFitsItsShareOfTheDescriptionBudget) {
    // The value budget must never refuse a title of kMaxObjects layers that the core wrote: each
    // kind with every field and four full key tracks stays within a layer's share.
    TitleDocument* doc = rich_title();
    tc::TitleContent& c = tc::content_of(*doc);
    for (tc::TitleObject& ob : c.objects)
        for (auto& track : ob.keys) {
            track.clear();
            // Every track of every object is filled to TC_MAX_KEYS keys, the largest description
            // the core writes.
            for (int k = 0; k < TC_MAX_KEYS; ++k) track.push_back({float(k), 1, 2, TC_INTERP_EASE});
        }
    const std::string json = json_of(tc::write_title_bytes(c));
    // The value limit passed to parse_json is each layer's share of kMaxDescriptionValues times
    // the four layers here.
    const size_t share = tc::kMaxDescriptionValues / tc::kMaxObjects * c.objects.size();
    tc_free_title(doc);
    tc::JsonValue v;
    std::string error;
    EXPECT_TRUE(tc::parse_json(json, v, error, share)) << error;
}

TEST_F(TitleFile, DamagedFixturesFailWithTheirText) {
    const std::string damaged = tc::kDamagedTitleText;
    const std::map<std::string, std::string> expected = {
            {"too-short.hvnt", damaged},
            {"wrong-magic.hvnt", damaged},
            {"newer-version.hvnt", "file was made by a newer Halvorn Designer (format v3)"},
            {"json-beyond-end.hvnt", damaged},
            {"broken-json.hvnt", "JSON error at byte 13: bad number"},
            {"missing-asset-count.hvnt", damaged},
            {"truncated-asset-header.hvnt", damaged},
            {"truncated-asset-data.hvnt", damaged},
            {"raw-wrong-length.hvnt", damaged},
            {"raw-huge-size.hvnt", damaged},
            {"asset-length-huge.hvnt", damaged},
            {"asset-count-lies.hvnt", damaged},
            {"png-garbage.hvnt", "could not decode image asset 7"},
            {"png-wrong-size.hvnt", "could not decode image asset 9"},
            {"png-truncated.hvnt", "could not decode image asset 7"},
    };
    std::set<std::string> seen;
    // Each .hvnt file in the fixtures folder must be listed and must fail with its text; comparing
    // counts afterwards catches listed files that are not in the folder.
    for (const auto& e : fs::directory_iterator(fs::path(HV_TEST_FIXTURES) / "hvnt")) {
        if (e.path().extension() != ".hvnt") continue;
        const std::string name = e.path().filename().string();
        seen.insert(name);
        auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << name << " has no expected error";
        TitleDocument* doc = tc_open_title(e.path().string().c_str());
        EXPECT_EQ(doc, nullptr) << name;
        EXPECT_EQ(std::string(tc_last_error()), it->second) << name;
        tc_free_title(doc);
    }
    EXPECT_EQ(seen.size(), expected.size());
}

// The start of a PNG file that names width x height (signature and IHDR, without pixel data).
std::vector<uint8_t> png_head(uint8_t width, uint8_t height) {
    // The PNG signature and an IHDR chunk of length 13; width and height fill only the last byte
    // of their big-endian fields, so they go up to 255.
    return {0x89, 'P', 'N', 'G', '\r',  '\n', 0x1A, '\n', 0,      0, 0, 13, 'I', 'H', 'D',
            'R',  0,   0,   0,   width, 0,    0,    0,    height, 8, 6, 0,  0,   0};
}

// A "PNG " asset entry of id 3 that says width x height and holds data.
std::vector<uint8_t> png_entry(uint8_t width, uint8_t height, const std::vector<uint8_t>& data) {
    // An entry of id 3 with tag "PNG ", little-endian width and height, and an 8-byte length whose
    // low byte alone is set, so data must stay under 256 bytes.
    std::vector<uint8_t> e = {
            3, 0, 0, 0, 'P', 'N', 'G', ' ', width, 0, 0, 0, height, 0, 0, 0, uint8_t(data.size()),
            0, 0, 0, 0, 0,   0,   0};
    e.insert(e.end(), data.begin(), data.end());
    return e;
}

TEST_F(TitleFile, DecodedPictureMustHaveTheEntrySize) {
    // The picture's own header is read before the decoder runs: data that names no size, or
    // another size than the entry, never reaches it; a result of another size fails as well.
    CodecTable t{nullptr, one_pixel_decoder, nullptr, release_buffer};
    tc_set_codecs(&t);
    // "abc" has no PNG header naming a size, so the entry fails.
    EXPECT_EQ(read_error(container("{}", 1, png_entry(1, 1, {'a', 'b', 'c'}))),
              "could not decode image asset 3");
    // The header says 1 × 1 but the entry says 2 × 2.
    EXPECT_EQ(read_error(container("{}", 1, png_entry(2, 2, png_head(1, 1)))),
              "could not decode image asset 3");
    // Entry and header agree on 2 × 2, but the decoded 1 × 1 picture does not.
    EXPECT_EQ(read_error(container("{}", 1, png_entry(2, 2, png_head(2, 2)))),
              "could not decode image asset 3");
    const tc::TitleContent c = read_ok(container("{}", 1, png_entry(1, 1, png_head(1, 1))));
    ASSERT_EQ(c.assets.size(), 1u);
    EXPECT_EQ(c.assets[0].width, 1u);
}

TEST_F(TitleFile, UnreadableFiles) {
    const std::string missing = path("missing.hvnt");
    // The message quotes the path and the system's error text; a null path is quoted as empty.
    EXPECT_EQ(tc_open_title(missing.c_str()), nullptr);
    EXPECT_EQ(std::string(tc_last_error()),
              "cannot read '" + missing + "': No such file or directory");
    EXPECT_EQ(tc_open_title(dir.string().c_str()), nullptr);
    EXPECT_EQ(std::string(tc_last_error()), "cannot read '" + dir.string() + "': Is a directory");
    EXPECT_EQ(tc_open_title(nullptr), nullptr);
    EXPECT_EQ(std::string(tc_last_error()), "cannot read '': No such file or directory");
}

// [SECTION] Saving

TEST_F(TitleFile, DirtyFlagAfterSaveAndCopy) {
    TitleDocument* doc = tc_new_title(100, 100);
    tc_add_object(doc, TC_KIND_RECT);
    TitleInfo info{};
    // A saved copy writes the same bytes as a save but leaves the title dirty; only tc_save_title
    // clears it.
    ASSERT_EQ(tc_save_copy(doc, path("copy.hvnt").c_str()), 0);
    tc_title_info(doc, &info);
    EXPECT_EQ(info.dirty, 1);
    ASSERT_EQ(tc_save_title(doc, path("title.hvnt").c_str()), 0);
    tc_title_info(doc, &info);
    EXPECT_EQ(info.dirty, 0);
    EXPECT_EQ(read_bytes(path("copy.hvnt")), read_bytes(path("title.hvnt")));
    // A null document makes either save return -1.
    EXPECT_EQ(tc_save_title(nullptr, path("x.hvnt").c_str()), -1);
    EXPECT_EQ(tc_save_copy(nullptr, path("x.hvnt").c_str()), -1);
    tc_free_title(doc);
}

TEST_F(TitleFile, SavingKeepsTheModeAndWritesThroughLinks) {
    TitleDocument* doc = tc_new_title(100, 100);
    tc_add_object(doc, TC_KIND_RECT);
    ::umask(022);
    const std::string real = path("real.hvnt");
    const std::string outside = path("elsewhere");
    fs::create_directories(outside);
    struct Case {
        const char* name;
        std::function<std::string()> prepare; // returns the path to save to
        std::string written;                  // the file that must hold the title
        mode_t mode;
    };
    // The cases run in order and share real.hvnt, so each prepare first sets that file up the way
    // it needs.
    const Case cases[] = {
            {"private file keeps 0600",
             [&] {
                 write_bytes(real, {'o'});
                 fs::permissions(real, fs::perms(0600));
                 return real;
             },
             real, 0600},
            {"group-writable keeps 0664",
             [&] {
                 write_bytes(real, {'o'});
                 fs::permissions(real, fs::perms(0664));
                 return real;
             },
             real, 0664},
            {"new file follows the umask",
             [&] {
                 fs::remove(real);
                 return real;
             },
             real, 0644},
            {"relative link",
             [&] {
                 write_bytes(real, {'o'});
                 fs::permissions(real, fs::perms(0600));
                 // A relative link resolves against the link's own folder, so the title lands in
                 // real.hvnt and keeps its 0600 mode.
                 fs::create_symlink("real.hvnt", path("link.hvnt"));
                 return path("link.hvnt");
             },
             real, 0600},
            {"link to another folder, through a second link",
             [&] {
                 write_bytes(outside + "/far.hvnt", {'o'});
                 fs::create_symlink(outside + "/far.hvnt", path("far-link.hvnt"));
                 fs::create_symlink("far-link.hvnt", path("link-to-link.hvnt"));
                 return path("link-to-link.hvnt");
             },
             outside + "/far.hvnt", 0644},
            {"dangling link makes its target",
             [&] {
                 fs::create_symlink(outside + "/new.hvnt", path("dangling.hvnt"));
                 return path("dangling.hvnt");
             },
             outside + "/new.hvnt", 0644},
            {"a link where the temporary file goes is replaced, not followed",
             [&] {
                 write_bytes(outside + "/victim", {'v'});
                 // A link stands where the temporary file goes; the save must replace it rather
                 // than write through it, and victim is checked unchanged at the end.
                 fs::create_symlink(outside + "/victim", path("safe.hvnt.tmp"));
                 return path("safe.hvnt");
             },
             path("safe.hvnt"), 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = c.prepare();
        ASSERT_EQ(tc_save_copy(doc, target.c_str()), 0) << tc_last_error();
        // symlink_status does not follow links, so the written path must itself be a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.written)));
        EXPECT_GT(read_bytes(c.written).size(), 16u);
        struct stat st {};
        ASSERT_EQ(::stat(c.written.c_str(), &st), 0);
        // Only the permission bits, including set-id and sticky, are compared.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, ::getuid());
        if (target != c.written) {
            EXPECT_TRUE(fs::is_symlink(target)); // a link stays a link
        }
        // No temporary file is left beside the file that was written.
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.written + ".tmp")));
    }
    EXPECT_EQ(read_bytes(outside + "/victim"), (std::vector<uint8_t>{'v'}));
    tc_free_title(doc);
}

TEST_F(TitleFile, FailedSavesLeaveTheEarlierFileIntact) {
    TitleDocument* doc = tc_new_title(100, 100);
    const std::string target = path("t.hvnt");
    write_bytes(target, {'o', 'l', 'd'});
    tc_add_object(doc, TC_KIND_TEXT);

    // The temporary file cannot be made (a folder stands in its place).
    fs::create_directory(target + ".tmp");
    EXPECT_EQ(tc_save_title(doc, target.c_str()), -1);
    EXPECT_EQ(std::string(tc_last_error()), "cannot write '" + target + "': Is a directory");
    EXPECT_EQ(read_bytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
    TitleInfo info{};
    tc_title_info(doc, &info);
    EXPECT_EQ(info.dirty, 1);
    fs::remove(target + ".tmp");

    // A stale temporary file is replaced, and gone after the save.
    write_bytes(target + ".tmp", {'j', 'u', 'n', 'k'});
    EXPECT_EQ(tc_save_title(doc, target.c_str()), 0);
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    EXPECT_NE(read_bytes(target).size(), 3u);

    // The rename cannot replace a folder: the temporary file is removed again.
    const std::string folder = path("folder.hvnt");
    // The target is a folder holding something, so the final rename fails; the temporary file is
    // removed and the folder left as it was.
    fs::create_directories(fs::path(folder) / "inside");
    EXPECT_EQ(tc_save_copy(doc, folder.c_str()), -1);
    EXPECT_EQ(std::string(tc_last_error()), "cannot write '" + folder + "': Is a directory");
    EXPECT_FALSE(fs::exists(folder + ".tmp"));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "inside"));

    // A folder that does not exist: nothing is created.
    const std::string nowhere = path("no/such/folder/t.hvnt");
    // A missing parent folder fails the save and no folder is created; an empty path fails the
    // same way.
    EXPECT_EQ(tc_save_title(doc, nowhere.c_str()), -1);
    EXPECT_EQ(std::string(tc_last_error()),
              "cannot write '" + nowhere + "': No such file or directory");
    EXPECT_FALSE(fs::exists(path("no")));
    EXPECT_EQ(tc_save_title(doc, ""), -1);
    EXPECT_EQ(std::string(tc_last_error()), "cannot write '': No such file or directory");
    tc_free_title(doc);
}

TEST_F(TitleFile, InternalFaultsBecomeErrorTexts) {
    // An asset that does not hold width x height x 4 bytes breaks the model's invariant.
    tc::TitleContent c;
    // Asset 1 is 4 × 4 but holds 3 bytes instead of 64, so writing it fails.
    tc::add_asset(c, "bad", 4, 4, {1, 2, 3});
    tc::TitleObject ob;
    ob.kind = TC_KIND_IMAGE;
    ob.asset = 1;
    c.objects.push_back(ob);
    TitleDocument* doc = tc::make_document(std::move(c));
    EXPECT_EQ(tc_save_title(doc, path("f.hvnt").c_str()), -1);
    // The message names which save was running, the title or a copy, and no file is created by
    // either.
    EXPECT_EQ(std::string(tc_last_error()),
              "internal error while saving the title: asset 1 does not hold its pixels");
    EXPECT_EQ(tc_save_copy(doc, path("f.hvnt").c_str()), -1);
    EXPECT_EQ(std::string(tc_last_error()),
              "internal error while saving a copy: asset 1 does not hold its pixels");
    EXPECT_FALSE(fs::exists(path("f.hvnt")));
    tc_free_title(doc);
}

} // namespace

// A Linux file name need not be UTF-8: such a title saves and opens under its own name, and a
// message quoting the name stays valid UTF-8.
TEST(TitleFilePaths, NonUtf8FileNamesWorkByteForByte) {
    // The folder name carries the process id, so it is this process's own.
    const fs::path dir = fs::temp_directory_path() / ("hv-bytes-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The name holds byte 0xE9 on its own, which is not valid UTF-8; saving and opening use the
    // bytes unchanged.
    const std::string path = (dir / "caf\xE9.hvnt").string(); // Latin-1 é, not UTF-8
    TitleDocument* doc = tc_new_title(640, 360);
    ASSERT_EQ(tc_save_title(doc, path.c_str()), 0);
    EXPECT_TRUE(fs::exists(fs::path(path)));
    TitleDocument* opened = tc_open_title(path.c_str());
    ASSERT_NE(opened, nullptr) << tc_last_error();
    tc_free_title(opened);

    // The parent folder "gone" plus 0xE9 does not exist, so this save fails.
    const std::string missing = (dir / "gone\xE9" / "t.hvnt").string();
    EXPECT_EQ(tc_save_title(doc, missing.c_str()), -1);
    EXPECT_EQ(std::string(tc_last_error()).find("\xE9"), std::string::npos);
    // The quoted path in the message has 0xE9 replaced by U+FFFD.
    EXPECT_NE(std::string(tc_last_error()).find("gone\xEF\xBF\xBD"), std::string::npos);
    tc_free_title(doc);
    fs::remove_all(dir);
}
