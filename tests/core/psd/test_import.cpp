// The Photoshop family of the flat interface: layer records, placement and scaling, names, ids,
// text objects, the flattened picture, and a title made by import surviving save and open.
#include "document.h"
#include "psd_fixtures.h"

#include "codecs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using psdtest::Bytes;
using psdtest::Layer;
using psdtest::Writer;

namespace {

using PsdPtr = std::unique_ptr<PsdHandle, void (*)(PsdHandle*)>;
using DocPtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;

// DocPtr frees the title with tc_free_title, so a failing assertion cannot leak it.
DocPtr new_title(uint32_t w = 1920, uint32_t h = 1080) {
    return DocPtr(tc_new_title(w, h), tc_free_title);
}

// Opens bytes as a Photoshop file through a temporary file.
PsdPtr open_bytes(const Bytes& bytes) {
    // The flat interface opens by path, so the bytes are written to a temporary file first. EXPECT
    // is used rather than ASSERT, so a null handle is still returned with the last error printed.
    psdtest::TempFile f(bytes);
    PsdPtr p(tc_open_psd(f.path.c_str()), tc_free_psd);
    EXPECT_TRUE(p) << tc_last_error();
    return p;
}

// A file of the given canvas whose layers are given bottom first; no merged image unless asked.
PsdPtr open_layers(uint32_t w, uint32_t h, const std::vector<Layer>& layers,
                   bool composite = false) {
    psdtest::File f;
    f.width = w, f.height = h;
    f.layerInfo = psdtest::layer_info(layers);
    // Left alone, build's default image data gives a merged image, which the flattened test relies
    // on. An empty imageData makes a file without one.
    if (!composite) f.imageData = Bytes{};
    return open_bytes(psdtest::build(f));
}

// Passes every index from 0 to layerCount - 1 and returns the importer's count of objects added.
int32_t import_all(TitleDocument* doc, const PsdHandle* psd, uint32_t flags) {
    PsdInfo info{};
    tc_psd_info(psd, &info);
    std::vector<int32_t> all;
    for (int32_t i = 0; i < info.layerCount; ++i) all.push_back(i);
    return tc_import_psd_layers(doc, psd, all.data(), int32_t(all.size()), flags);
}

const std::vector<tc::TitleObject>& objects(TitleDocument* doc) {
    return tc::content_of(*doc).objects;
}

// A text layer: "TySh" with the text and engine data giving size, colour and font.
Layer text_layer(std::string name, std::u16string text, int32_t left, int32_t top, int32_t w,
                 int32_t h, float size, float alpha = 1.0f, const char* font = "Inter-Bold") {
    // With a positive width, a black solid layer supplies pixels; otherwise the layer has no
    // channels. Either way the rectangle is then set from left, top and w, h.
    Layer l = w > 0 ? psdtest::solid_layer(name, left, top, w, h, 0, 0, 0) : Layer{};
    l.name = std::move(name);
    l.left = left, l.top = top, l.right = left + w, l.bottom = top + h;
    // FillColor's Values start with the alpha, then red 1.0, green 0.5 and blue 0.25. /Font 0
    // picks the first FontSet entry.
    const std::string engine =
            "<< /EngineDict << /StyleRun << /RunArray [ << /StyleSheet << /StyleSheetData << "
            "/Font 0 /FontSize " +
            std::to_string(size) + " /FillColor << /Type 1 /Values [ " + std::to_string(alpha) +
            " 1.0 0.5 0.25 ] >> >> >> >> ] >> >> /ResourceDict << "
            "/FontSet [ << /Name (" +
            font + ") >> ] /StyleSheetSet [ ] >> >>";
    psdtest::Desc d;
    d.text("Txt ", text).tdta("EngineData", engine);
    l.blocks.push_back({"TySh", psdtest::type_tool_block(d)});
    return l;
}

struct PsdImport : ::testing::Test {
    // Codecs are registered before every test in this fixture.
    void SetUp() override { hv_register_codecs(); }
};

} // namespace

TEST_F(PsdImport, LayerRecordsAndNullArguments) {
    Layer named = psdtest::solid_layer("", 2, 3, 4, 5, 1, 2, 3);
    // Each 'é' is 2 UTF-8 bytes. The name comes back as 254 bytes, which is 127 whole characters
    // rather than a split one.
    std::u16string long_name(200, u'é'); // 400 bytes of UTF-8
    named.blocks = {{"luni", Writer().unicode(long_name).b}};
    named.blend = "scrn";
    PsdPtr p = open_layers(16, 16, {named});
    PsdLayerInfo L{};
    ASSERT_EQ(tc_psd_layer_info(p.get(), 0, &L), 0);
    EXPECT_EQ(std::string(L.name).size(), 254u) << "cut at a character boundary";
    EXPECT_STREQ(L.blendMode, "Screen");
    EXPECT_EQ(L.left, 2);
    EXPECT_EQ(L.top, 3);
    EXPECT_EQ(L.hasText, 0);
    EXPECT_EQ(L.fontSize, 0.0f);
    // A layer without text reports zero font size and a colour with zero alpha.
    EXPECT_EQ(L.color.a, 0.0f);
    // Out-of-range indices, a null output and a null handle all return -1.
    EXPECT_EQ(tc_psd_layer_info(p.get(), 1, &L), -1);
    EXPECT_EQ(tc_psd_layer_info(p.get(), -1, &L), -1);
    EXPECT_EQ(tc_psd_layer_info(p.get(), 0, nullptr), -1);
    EXPECT_EQ(tc_psd_layer_info(nullptr, 0, &L), -1);
    // The composite call returns null because open_layers left this file without a merged image.
    // Layer 0's pixels come back even with null size outputs.
    EXPECT_EQ(tc_psd_layer_pixels(p.get(), 1, nullptr, nullptr), nullptr);
    EXPECT_NE(tc_psd_layer_pixels(p.get(), 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(tc_psd_composite_pixels(p.get(), nullptr, nullptr), nullptr);
    EXPECT_EQ(tc_psd_info(nullptr, nullptr), -1);
    EXPECT_EQ(tc_open_psd(nullptr), nullptr);
    // Freeing a null handle is expected to be harmless.
    tc_free_psd(nullptr);

    // The message names the path and the system's reason.
    tc_open_psd("/nonexistent.psd");
    const std::string before = tc_last_error();
    EXPECT_EQ(before, "cannot read '/nonexistent.psd': No such file or directory");
    DocPtr doc = new_title();
    // Imports with a null document or a null file return -1 and leave tc_last_error unchanged.
    EXPECT_EQ(tc_import_psd_layers(nullptr, p.get(), nullptr, 0, 0), -1);
    EXPECT_EQ(tc_import_psd_layers(doc.get(), nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(before, tc_last_error());
}

TEST_F(PsdImport, WarningsAreJoinedAndCut) {
    std::vector<Layer> layers;
    for (int i = 0; i < 40; ++i) {
        Layer l = psdtest::solid_layer("Layer with a long name number " + std::to_string(i), 0, 0,
                                       1, 1, 0, 0, 0);
        // channels[1] is the red plane (channel 0). Its data is replaced by compression 9 alone,
        // which yields one warning per layer.
        l.channels[1].data = Writer().u16(9).b;
        layers.push_back(l);
    }
    PsdPtr p = open_layers(4, 4, layers);
    PsdInfo info{};
    ASSERT_EQ(tc_psd_info(p.get(), &info), 0);
    const std::string w = info.warnings;
    // rfind with position 0 tests that the joined text starts with the first two warnings, each
    // ended by a newline.
    EXPECT_EQ(w.rfind("layer 'Layer with a long name number 0' channel 0: unknown compression 9\n"
                      "layer 'Layer with a long name number 1' channel 0: unknown compression 9\n",
                      0),
              0u);
    // Forty warnings of about 72 bytes each would exceed 2800 bytes, so the joined text must be
    // cut to at most 1023.
    EXPECT_LE(w.size(), 1023u);
    EXPECT_EQ(info.layerCount, 40);
    EXPECT_EQ(info.hasComposite, 0);
}

// The layer sits at (100, 50) and is 300 x 101, imported into the default 1920 x 1080 title.
TEST_F(PsdImport, PlacementAndScaling) {
    struct Case {
        uint32_t canvasW, canvasH, flags;
        float x, y, w, h;
    } cases[] = {
            {1920, 1080, PSD_IMPORT_FIT, 100, 50, 300, 101},
            {3840, 2160, PSD_IMPORT_FIT, 50, 25, 150, 51},   // 101 x 0.5 = 50.5 rounds up
            {1000, 1000, PSD_IMPORT_FIT, 528, 54, 324, 109}, // s = 1.08, offset (420, 0)
            {3840, 2160, 0, 100, 50, 300, 101},
            {4000, 3000, PSD_IMPORT_SET_SIZE | PSD_IMPORT_FIT, 100, 50, 300, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canvasW);
        PsdPtr p = open_layers(c.canvasW, c.canvasH,
                               {psdtest::solid_layer("L", 100, 50, 300, 101, 9, 9, 9)});
        DocPtr doc = new_title();
        ASSERT_EQ(import_all(doc.get(), p.get(), c.flags), 1);
        const tc::TitleObject& o = objects(doc.get()).back();
        EXPECT_EQ(o.x, c.x);
        EXPECT_EQ(o.y, c.y);
        EXPECT_EQ(o.w, c.w);
        EXPECT_EQ(o.h, c.h);
        if (c.flags & PSD_IMPORT_SET_SIZE) {
            EXPECT_EQ(tc::content_of(*doc).width, c.canvasW);
            EXPECT_EQ(tc::content_of(*doc).height, c.canvasH);
        }
    }
    // A one-pixel layer scaled down keeps at least one pixel.
    PsdPtr p = open_layers(3840, 2160, {psdtest::solid_layer("Dot", 1, 1, 1, 1, 9, 9, 9)});
    DocPtr doc = new_title();
    ASSERT_EQ(import_all(doc.get(), p.get(), PSD_IMPORT_FIT), 1);
    // At scale 0.5 the width would be 0.5. Both the width and x come out as 1.
    EXPECT_EQ(objects(doc.get())[0].w, 1.0f);
    EXPECT_EQ(objects(doc.get())[0].x, 1.0f);
}

TEST_F(PsdImport, ChoiceOrderIdsAndChangeMarks) {
    std::vector<Layer> layers;
    // The layers are given bottom first as L4..L0. The importer's indices put L0 at 0, so index 3
    // is L3 and index 1 is L1.
    for (int i = 4; i >= 0; --i)
        layers.push_back(psdtest::solid_layer("L" + std::to_string(i), i, 0, 2, 2, 1, 1, 1));
    PsdPtr p = open_layers(64, 64, layers);
    DocPtr doc = new_title();
    for (int i = 0; i < 4; ++i) tc_add_object(doc.get(), TC_KIND_RECT); // ids 1 to 4
    // The repeated 3, the out-of-range 7 and the -1 are all skipped, so only two layers come in.
    // They arrive bottom first: L3 lies below L1.
    const int32_t chosen[] = {3, 1, 3, 7, -1};
    ASSERT_EQ(tc_import_psd_layers(doc.get(), p.get(), chosen, 5, 0), 2);
    const auto& objs = objects(doc.get());
    ASSERT_EQ(objs.size(), 6u);
    EXPECT_EQ(objs[4].name, "L3");
    EXPECT_EQ(objs[5].name, "L1");
    const tc::TitleContent& c = tc::content_of(*doc);
    ASSERT_EQ(c.assets.size(), 2u);
    // The asset takes id 5, the next after the four rectangles, and its object gets id 6.
    EXPECT_EQ(c.assets[0].id, 5u);
    EXPECT_EQ(objs[4].id, 6);
    EXPECT_EQ(objs[4].asset, 5u);
    EXPECT_EQ(c.assets[0].name, "L3");
    EXPECT_EQ(c.assets[0].width, 2u);
    EXPECT_EQ(*c.assets[0].pixels, (Bytes{1, 1, 1, 255, 1, 1, 1, 255, 1, 1, 1, 255, 1, 1, 1, 255}));
    EXPECT_EQ(objs[4].kind, TC_KIND_IMAGE);
    EXPECT_TRUE(objs[4].keepAspect);
    EXPECT_TRUE(objs[4].autofit);

    TitleInfo before{}, after{};
    tc_title_info(doc.get(), &before);
    // An import of nothing returns 0 but still raises the revision by one and marks the title
    // dirty.
    EXPECT_EQ(tc_import_psd_layers(doc.get(), p.get(), nullptr, 0, 0), 0);
    tc_title_info(doc.get(), &after);
    EXPECT_EQ(after.revision, before.revision + 1);
    EXPECT_EQ(after.dirty, 1);
    EXPECT_EQ(after.objectCount, 6u);
}

TEST_F(PsdImport, GroupPrefixAndHiddenLayers) {
    // Bottom first: Show's end, Lower third's end, two "Name" layers, a hidden one, the openings.
    Layer hidden = psdtest::solid_layer("Ghost", 0, 0, 1, 1, 1, 1, 1);
    // Flag bit 0x02 marks the layer hidden, so it is left out unless PSD_IMPORT_HIDDEN is given.
    hidden.flags = 0x02;
    const std::vector<Layer> layers = {
            psdtest::group_end(),
            psdtest::group_end(),
            psdtest::solid_layer("Name", 0, 0, 1, 1, 1, 1, 1),
            psdtest::solid_layer("Name", 0, 0, 1, 1, 1, 1, 1),
            hidden,
            psdtest::group_open("Lower third"),
            psdtest::group_open("Show", 2, false, 128),
    };
    PsdPtr p = open_layers(8, 8, layers);
    DocPtr doc = new_title();
    ASSERT_EQ(import_all(doc.get(), p.get(), PSD_IMPORT_GROUP_PREFIX), 2);
    // Group names from the outermost inward are joined by "/". The second identical name gets "
    // 2".
    EXPECT_EQ(objects(doc.get())[0].name, "Show/Lower third/Name");
    EXPECT_EQ(objects(doc.get())[1].name, "Show/Lower third/Name 2");
    // The opacity comes from the "Show" group's 128.
    EXPECT_FLOAT_EQ(objects(doc.get())[0].opacity, 128 / 255.0f);
    EXPECT_EQ(tc::content_of(*doc).assets[0].name, "Name") << "assets keep the plain layer name";

    DocPtr all = new_title();
    // With hidden layers included, Ghost comes last, being above both "Name" layers, and is
    // imported as invisible.
    ASSERT_EQ(import_all(all.get(), p.get(), PSD_IMPORT_HIDDEN), 3);
    EXPECT_EQ(objects(all.get())[2].name, "Ghost");
    EXPECT_FALSE(objects(all.get())[2].visible);
    EXPECT_TRUE(objects(all.get())[1].visible);
}

TEST_F(PsdImport, TextLayers) {
    const std::vector<Layer> layers = {
            text_layer("With pixels", u"Breaking\rnews\r", 100, 200, 500, 60, 40),
            text_layer("LIVE", u"LIVE", 10, 20, 0, 0, 40, 0.0f),
            text_layer("Fallback", u"", 0, 0, 0, 0, 10),
    };
    PsdPtr p = open_layers(1920, 1080, layers);
    PsdLayerInfo L{};
    ASSERT_EQ(tc_psd_layer_info(p.get(), 2, &L), 0);
    EXPECT_EQ(L.hasText, 1);
    // Carriage returns become newlines, and the trailing one is dropped.
    EXPECT_STREQ(L.text, "Breaking\nnews");
    EXPECT_STREQ(L.font, "Inter-Bold");
    EXPECT_EQ(L.fontSize, 40.0f);
    EXPECT_FLOAT_EQ(L.color.g, 0.5f);

    DocPtr doc = new_title();
    ASSERT_EQ(import_all(doc.get(), p.get(), PSD_IMPORT_TEXT), 3);
    const auto& objs = objects(doc.get());
    const tc::TitleObject& a = objs[0]; // the bottom layer comes first
    EXPECT_EQ(a.kind, TC_KIND_TEXT);
    EXPECT_EQ(a.text, "Breaking\nnews");
    EXPECT_EQ(a.font, "Inter-Bold");
    // The text box is the layer's rectangle grown by 6 on every side: 100 - 6, 200 - 6, 500 + 12,
    // 60 + 12.
    EXPECT_EQ(a.x, 94.0f);
    EXPECT_EQ(a.y, 194.0f);
    EXPECT_EQ(a.w, 512.0f);
    EXPECT_EQ(a.h, 72.0f);
    EXPECT_EQ(a.alignV, 1);
    EXPECT_FALSE(a.autofit);
    EXPECT_EQ(a.fill.a, 0.0f);
    const tc::TitleObject& live = objs[1];
    EXPECT_EQ(live.w, 96.0f);
    EXPECT_EQ(live.h, 56.0f);
    EXPECT_EQ(live.x, 4.0f);
    // An alpha of 0 in the engine data comes out as 0.01.
    EXPECT_FLOAT_EQ(live.color.a, 0.01f);
    EXPECT_FLOAT_EQ(live.color.r, 1.0f);
    // An empty text falls back to the layer's name.
    EXPECT_EQ(objs[2].text, "Fallback");
    EXPECT_EQ(objs[2].fontSize, 10.0f);
    EXPECT_EQ(objs[2].w, 50.0f);
    // With the text flag, even the layer with pixels becomes a text object, so no asset is made.
    EXPECT_TRUE(tc::content_of(*doc).assets.empty());

    // Without the text flag only the layer with pixels comes in, as a picture.
    DocPtr pictures = new_title();
    ASSERT_EQ(import_all(pictures.get(), p.get(), 0), 1);
    EXPECT_EQ(objects(pictures.get())[0].kind, TC_KIND_IMAGE);

    // Scaled by fit, the size follows the scale and never goes below 4.
    PsdPtr big = open_layers(3840, 2160, {text_layer("Tiny", u"x", 0, 0, 0, 0, 6)});
    DocPtr scaled = new_title();
    ASSERT_EQ(import_all(scaled.get(), big.get(), PSD_IMPORT_TEXT | PSD_IMPORT_FIT), 1);
    EXPECT_EQ(objects(scaled.get())[0].fontSize, 4.0f);
}

// A layer that shows nothing (every pixel transparent, as a large layer of empty rows is) brings
// no picture: it would copy its whole rectangle to draw nothing.
TEST_F(PsdImport, ALayerOfTransparentPixelsIsLeftOutAsAnEmptyOne) {
    // "Clear" has alpha 0 on all 4096 pixels, while "Faint" has alpha 1. Only "Faint" is imported.
    PsdPtr p = open_layers(64, 64,
                           {psdtest::solid_layer("Clear", 0, 0, 64, 64, 255, 0, 0, 0),
                            psdtest::solid_layer("Faint", 8, 8, 4, 4, 255, 0, 0, 1)});
    DocPtr doc = new_title();
    ASSERT_EQ(import_all(doc.get(), p.get(), 0), 1);
    EXPECT_EQ(objects(doc.get())[0].name, "Faint");
    EXPECT_EQ(tc::content_of(*doc).assets.size(), 1u);
}

// Asking for the flattened picture of a file without one fails with -1 and a hint. The title keeps
// its 1920 width despite SET_SIZE.
TEST_F(PsdImport, Flattened) {
    PsdPtr none = open_layers(8, 8, {psdtest::solid_layer("L", 0, 0, 1, 1, 1, 1, 1)});
    DocPtr doc = new_title();
    EXPECT_EQ(tc_import_psd_layers(doc.get(), none.get(), nullptr, 0,
                                   PSD_IMPORT_FLATTENED | PSD_IMPORT_SET_SIZE),
              -1);
    EXPECT_STREQ(tc_last_error(),
                 "this PSD has no merged image (save with 'Maximize compatibility' in Photoshop)");
    EXPECT_EQ(tc::content_of(*doc).width, 1920u)
            << "a failed import changes nothing, not even the size";

    PsdPtr with = open_layers(1000, 1000, {}, true);
    DocPtr title = new_title();
    // With PSD_IMPORT_FLATTENED the chosen indices are not used; both calls import the merged
    // image once.
    const int32_t ignored[] = {0};
    ASSERT_EQ(tc_import_psd_layers(title.get(), with.get(), ignored, 1,
                                   PSD_IMPORT_FLATTENED | PSD_IMPORT_FIT),
              1);
    ASSERT_EQ(tc_import_psd_layers(title.get(), with.get(), nullptr, 0,
                                   PSD_IMPORT_FLATTENED | PSD_IMPORT_FIT),
              1);
    const auto& objs = objects(title.get());
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(objs[0].name, "PSD Flattened");
    EXPECT_EQ(objs[1].name, "PSD Flattened 2");
    // Fitting 1000 x 1000 into 1920 x 1080 scales by 1.08 to 1080 x 1080, centred at x = 420.
    EXPECT_EQ(objs[0].x, 420.0f);
    EXPECT_EQ(objs[0].y, 0.0f);
    EXPECT_EQ(objs[0].w, 1080.0f);
    EXPECT_EQ(objs[0].h, 1080.0f);
    const tc::TitleContent& c = tc::content_of(*title);
    EXPECT_EQ(c.assets[0].name, "PSD");
    EXPECT_EQ(c.assets[0].width, 1000u);
    EXPECT_EQ(c.assets[0].pixels->size(), 1000u * 1000 * 4);
    EXPECT_EQ(objs[0].asset, c.assets[0].id);
    // The object's id follows its asset's id.
    EXPECT_EQ(objs[0].id, int32_t(c.assets[0].id) + 1);
}

namespace {

struct PsdImportFiles : psdtest::SourceTest {
    void SetUp() override {
        hv_register_codecs();
        // Codecs are registered before the base SetUp runs.
        SourceTest::SetUp();
    }
};

} // namespace

PSD_OWN_AND_SHARED(PsdImportFiles);

TEST_P(PsdImportFiles, ImportedTitleSurvivesSaveAndOpen) {
    PsdPtr p(tc_open_psd(path("text.psd").c_str()), tc_free_psd);
    ASSERT_TRUE(p) << tc_last_error();
    DocPtr doc = new_title();
    ASSERT_EQ(import_all(doc.get(), p.get(), PSD_IMPORT_TEXT | PSD_IMPORT_FIT), 2);
    // The process id keeps parallel test runs from sharing the temporary path.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("psdl-roundtrip-" + std::to_string(::getpid()) + ".hvnt"))
                                     .string();
    ASSERT_EQ(tc_save_title(doc.get(), path.c_str()), 0) << tc_last_error();
    DocPtr back(tc_open_title(path.c_str()), tc_free_title);
    // The file is removed before the ASSERT on the reopened title, so a failure does not leave it
    // behind.
    std::remove(path.c_str());
    ASSERT_TRUE(back) << tc_last_error();
    const auto& a = objects(doc.get());
    const auto& b = objects(back.get());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].kind, b[i].kind);
        if (a[i].kind == TC_KIND_TEXT) {
            EXPECT_EQ(a[i].text, b[i].text);
        }
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].w, b[i].w);
        EXPECT_EQ(a[i].asset, b[i].asset);
    }
    const tc::TitleContent& ca = tc::content_of(*doc);
    const tc::TitleContent& cb = tc::content_of(*back);
    ASSERT_EQ(ca.assets.size(), cb.assets.size());
    for (size_t i = 0; i < ca.assets.size(); ++i)
        EXPECT_EQ(*ca.assets[i].pixels, *cb.assets[i].pixels);
    // nextId must survive the save, or objects added after reopening could reuse ids.
    EXPECT_EQ(ca.nextId, cb.nextId);
}
