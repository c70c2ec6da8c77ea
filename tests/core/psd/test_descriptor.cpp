// Action descriptors: every item type, the limits on depth and counts, truncation anywhere, and
// the colour search, on hand-built bytes and on the stroke settings of whole files.
#include "psd/psd_descriptor.h"
#include "psd_fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tc::psd;
using psdtest::Bytes;
using psdtest::Desc;
using psdtest::Writer;

namespace {

// Either a descriptor or the error text, plus where the reader stopped, recorded after success and
// after failure alike.
struct ReadResult {
    std::optional<Descriptor> descriptor;
    std::string error;
    uint64_t position = 0;
};

// A PsdError becomes its text instead of escaping, so tests can check both the message and how
// many bytes were consumed.
ReadResult read(const Bytes& bytes) {
    ReadResult out;
    PsdReader r(bytes);
    try {
        out.descriptor = read_descriptor(r, 0);
    } catch (const PsdError& e) {
        out.error = e.what();
    }
    out.position = r.position();
    return out;
}

// One item of every type the reader knows, with values that show they were read in place.
Desc every_item_type() {
    Desc d;
    // Each item sits before and after other items, so a type that reads the wrong number of bytes
    // breaks every key after it; "comp" writes -5 as an unsigned 64-bit pattern and must read back
    // as -5.
    d.num("doub", 1.5)
            .item("UntF", "UntF", Writer().raw("#Pxl").f64(12.5).b)
            .item("long", "long", Writer().i32(-7).b)
            .item("comp", "comp", Writer().u64(uint64_t(-5)).b)
            .item("bool", "bool", {1})
            .text("TEXT", u"Hi\u00e9")
            .item("enum", "enum", Writer().id("Ornt").id("Hrzn").b)
            .tdta("tdta", "abc")
            .item("alis", "alis", Writer().u32(3).raw("xyz").b)
            .item("Pth ", "Pth ", Writer().u32(2).raw("pq").b)
            .item("UnFl", "UnFl", Writer().raw("#Pxl").u32(2).f64(1).f64(2).b)
            .item("type", "type", Writer().unicode(u"cls").id("Clss").b)
            .item("GlbC", "GlbC", Writer().unicode(u"").id("Clss").b)
            .item("obj ", "obj ",
                  Writer().u32(7)
                          .raw("prop")
                          .unicode(u"")
                          .id("Lyr ")
                          .id("Nm  ")
                          .raw("Clss")
                          .unicode(u"")
                          .id("Lyr ")
                          .raw("Enmr")
                          .unicode(u"")
                          .id("Lyr ")
                          .id("Ordn")
                          .id("Trgt")
                          .raw("rele")
                          .unicode(u"")
                          .id("Lyr ")
                          .u32(1)
                          .raw("Idnt")
                          .u32(5)
                          .raw("indx")
                          .u32(2)
                          .raw("name")
                          .unicode(u"")
                          .id("Lyr ")
                          .unicode(u"Back")
                          .b)
            .item("VlLs", "VlLs",
                  psdtest::list_value({{"long", Writer().i32(3).b},
                                       {"Objc", Desc().num("x", 1).bytes()},
                                       {"VlLs", psdtest::list_value({{"bool", {0}}})}}))
            .obj("Objc", Desc().text("Nm  ", u"inner"))
            .item("GlbO", "GlbO", Desc().bytes())
            .num("longerKeyName", 2);
    // 18 items in all, the count the reading test checks.
    return d;
}

} // namespace

TEST(Descriptor, ReadsEveryItemTypeInPlace) {
    const Bytes bytes = every_item_type().bytes();
    ReadResult r = read(bytes);
    ASSERT_TRUE(r.descriptor) << r.error;
    // Reaching the exact end shows every item was consumed, including the types the reader
    // ignores.
    EXPECT_EQ(r.position, bytes.size());
    const Descriptor& d = *r.descriptor;
    ASSERT_EQ(d.items.size(), 18u);

    using K = DescriptorValue::Kind;
    EXPECT_EQ(*d.find("doub")->number(), 1.5);
    EXPECT_EQ(*d.find("UntF")->number(), 12.5);
    EXPECT_EQ(*d.find("long")->number(), -7);
    EXPECT_EQ(*d.find("comp")->number(), -5);
    EXPECT_EQ(*d.find("bool")->number(), 1);
    // The UTF-16 text "Hi" plus U+00E9 comes back as UTF-8, the two bytes C3 A9.
    EXPECT_EQ(*d.find("TEXT")->text(), "Hi\xC3\xA9");
    EXPECT_EQ(*d.find("enum")->text(), "Hrzn");
    EXPECT_EQ(*d.find("tdta")->raw(), (Bytes{'a', 'b', 'c'}));
    // These types are parsed only to get past their bytes, so they are kept as Ignored.
    for (const char* key : {"alis", "Pth ", "UnFl", "type", "GlbC", "obj "})
        EXPECT_EQ(d.find(key)->kind(), K::Ignored) << key;

    // The list holds a number, a descriptor and a nested list of one bool, and each keeps its
    // kind.
    const DescriptorList& list = *d.find("VlLs")->list();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(*list[0].number(), 3);
    EXPECT_EQ(*list[1].descriptor()->find("x")->number(), 1);
    EXPECT_EQ(list[2].list()->size(), 1u);
    EXPECT_EQ(*d.find("Objc")->descriptor()->find("Nm  ")->text(), "inner");
    EXPECT_EQ(d.find("GlbO")->kind(), K::Descriptor);
    EXPECT_EQ(*d.find("longerKeyName")->number(), 2);
}

TEST(Descriptor, EveryTruncationFailsWithEndOfFile) {
    const Bytes full = every_item_type().bytes();
    // Every proper prefix, from zero bytes up to one short of the end, must fail with the
    // end-of-file text and never yield a descriptor.
    for (size_t n = 0; n < full.size(); ++n) {
        ReadResult r = read(Bytes(full.begin(), full.begin() + n));
        ASSERT_FALSE(r.descriptor) << "prefix " << n;
        // rfind with start 0 matches only at position 0, so this checks that the error starts with
        // the prefix.
        ASSERT_EQ(r.error.rfind("unexpected end of file at offset ", 0), 0u) << r.error;
    }
    // Offsets count from the start of the descriptor's own bytes: name 4, class id 8, count 4,
    // key 8, type 4, then the double.
    const Bytes one = Desc().num("Rd  ", 1).bytes();
    // 4 + 8 + 4 + 8 + 4 = 28 bytes precede the double, and one byte short leaves 7 of the 8
    // needed.
    EXPECT_EQ(read(Bytes(one.begin(), one.end() - 1)).error,
              "unexpected end of file at offset 28 (need 8 bytes)");
}

TEST(Descriptor, MalformedItemsFailWithTheirTexts) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    // An id length of 1048576 is still accepted and fails only for lack of bytes, while 1048577 is
    // refused; a huge item, list or raw count is not refused up front, so reading fails at the
    // first element or byte that is missing, at the offsets given.
    const Case cases[] = {
            {"unknown type", Desc().item("key ", "XYZW", {}).bytes(),
             "unknown descriptor type 'XYZW'"},
            {"unknown reference item",
             Desc().item("ref ", "obj ", Writer().u32(1).raw("what").b).bytes(),
             "unknown reference item"},
            {"id too long", Writer().unicode(u"").u32(1048577).b, "bad id"},
            {"id at the limit reads its bytes", Writer().unicode(u"").u32(1048576).b,
             "unexpected end of file at offset 8 (need 1048576 bytes)"},
            {"name too long", Writer().u32(0x1000001).b, "bad unicode string length"},
            {"huge item count", Writer().unicode(u"").id("null").u32(0xFFFFFFFF).b,
             "unexpected end of file at offset 16 (need 4 bytes)"},
            {"huge list count", Desc().item("list", "VlLs", Writer().u32(0xFFFFFFFF).b).bytes(),
             "unexpected end of file at offset 32 (need 4 bytes)"},
            {"huge raw length", Desc().item("data", "tdta", Writer().u32(0xFFFFFFFF).b).bytes(),
             "unexpected end of file at offset 32 (need 4294967295 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.bytes).error, c.error) << c.what;
}

// A length of 3 reads three bytes, and the invalid 0xFF becomes the UTF-8 replacement character EF
// BF BD.
TEST(Descriptor, IdsAreFourBytesWhenZeroAndLossyUtf8) {
    const Bytes bad = Writer().u32(3)
                              .raw("a\xFF"
                                   "b")
                              .b;
    PsdReader r(bad);
    EXPECT_EQ(read_id(r), "a\xEF\xBF\xBD"
                          "b");
    // A zero length means a four-byte id follows, so the reader ends at 4 + 4 = 8.
    const Bytes four = Writer().u32(0).raw("Clr ").b;
    PsdReader r4(four);
    EXPECT_EQ(read_id(r4), "Clr ");
    EXPECT_EQ(r4.position(), 8u);
}

namespace {

// A leaf descriptor wrapped in the given number of nested objects.
Desc chain(int nested) {
    Desc d = Desc().num("leaf", 1);
    for (int i = 0; i < nested; ++i) d = Desc().obj("next", d);
    return d;
}

// The innermost list holds one bool; each further level is a list holding the previous one, so the
// count is the total of nested lists.
Bytes list_chain(int lists) {
    Bytes value = psdtest::list_value({{"bool", {1}}});
    for (int i = 1; i < lists; ++i) value = psdtest::list_value({{"VlLs", value}});
    return Desc().item("list", "VlLs", value).bytes();
}

} // namespace

TEST(Descriptor, NestingIsLimited) {
    // 32 wrappers read, 33 are refused.
    EXPECT_TRUE(read(chain(32).bytes()).descriptor);
    EXPECT_EQ(read(chain(33).bytes()).error, "descriptor too deep");
    // Lists alone nest deeper, but not without bound.
    EXPECT_TRUE(read(list_chain(kMaxListDepth)).descriptor);
    EXPECT_EQ(read(list_chain(kMaxListDepth + 1)).error, "descriptor too deep");
}

// Passing a cap is not an error: the reader keeps the capped number, returns a descriptor and
// leaves the extra element unread.
TEST(Descriptor, CountsAreCappedAndTheRestIsNotRead) {
    // Each case has one element more than the cap; reading stops before the last one.
    Desc items;
    for (uint32_t i = 0; i <= kMaxDescriptorItems; ++i) items.num("n   ", i);
    const Bytes itemBytes = items.bytes();
    ReadResult r = read(itemBytes);
    ASSERT_TRUE(r.descriptor) << r.error;
    EXPECT_EQ(r.descriptor->items.size(), kMaxDescriptorItems);
    EXPECT_EQ(r.position, itemBytes.size() - 20); // one key (8), type (4), double (8) left

    Writer list;
    list.u32(kMaxListElements + 1);
    // Each element is a 4-byte type and a 1-byte bool, so 5 bytes remain after the capped list.
    for (uint32_t i = 0; i <= kMaxListElements; ++i) list.raw("bool").u8(1);
    const Bytes listBytes = Desc().item("list", "VlLs", list.b).bytes();
    r = read(listBytes);
    ASSERT_TRUE(r.descriptor) << r.error;
    EXPECT_EQ(r.descriptor->find("list")->list()->size(), kMaxListElements);
    EXPECT_EQ(r.position, listBytes.size() - 5);

    Writer refs;
    refs.u32(kMaxReferenceItems + 1);
    // Each reference item is a 4-byte type and a u32 index, so 8 bytes remain.
    for (uint32_t i = 0; i <= kMaxReferenceItems; ++i) refs.raw("Idnt").u32(i);
    const Bytes refBytes = Desc().item("ref ", "obj ", refs.b).bytes();
    r = read(refBytes);
    ASSERT_TRUE(r.descriptor) << r.error;
    EXPECT_EQ(r.position, refBytes.size() - 8);
}

namespace {

// Parses the bytes, expecting success, and returns the colour found, or nullopt when parsing
// failed.
std::optional<PsdRgb> color_in(const Desc& d) {
    ReadResult r = read(d.bytes());
    EXPECT_TRUE(r.descriptor) << r.error;
    return r.descriptor ? find_descriptor_color(*r.descriptor) : std::nullopt;
}

} // namespace

TEST(DescriptorColor, ColourModels) {
    struct Case {
        const char* what;
        Desc color;
        std::optional<PsdRgb> expected;
    };
    // Traced: grey 25 is 255 * 0.75 = 191.25, giving 191; CMYK 0, 100, 50, 50 gives 255 * 0.5 =
    // 127.5 to 128, 0, and 255 * 0.25 = 63.75 to 64; hue -90 acts as 270, half red and full blue;
    // floats scale by 255, so 0.5 gives 128.
    const Case cases[] = {
            {"RGB rounded and clamped", psdtest::rgb_color(255.4, -3, 300), PsdRgb{255, 0, 255}},
            {"RGB half rounds up", psdtest::rgb_color(0.5, 127.5, 254.49), PsdRgb{1, 128, 254}},
            {"RGB floats", Desc().num("redFloat", 1).num("greenFloat", 0.5).num("blueFloat", -1),
             PsdRgb{255, 128, 0}},
            {"grey percent of black", Desc().num("Gry ", 25), PsdRgb{191, 191, 191}},
            {"CMYK", Desc().num("Cyn ", 0).num("Mgnt", 100).num("Ylw ", 50).num("Blck", 50),
             PsdRgb{128, 0, 64}},
            {"HSB negative hue", Desc().num("H   ", -90).num("Strt", 100).num("Brgh", 100),
             PsdRgb{128, 0, 255}},
            {"HSB last sector", Desc().num("H   ", 330).num("Strt", 100).num("Brgh", 100),
             PsdRgb{255, 0, 128}},
            {"HSB unsaturated", Desc().num("H   ", 720).num("Strt", 0).num("Brgh", 50),
             PsdRgb{128, 128, 128}},
            {"a text where a number belongs skips the model",
             Desc().text("Rd  ", u"1").num("Grn ", 2).num("Bl  ", 3).num("Gry ", 0),
             PsdRgb{255, 255, 255}},
            {"the first item of a key counts", Desc().text("Gry ", u"x").num("Gry ", 0),
             std::nullopt},
            {"Lab is not a model", Desc().num("Lmnc", 50).num("A   ", 1).num("B   ", 2),
             std::nullopt},
    };
    // Each model is wrapped under a "Clr " key, the only key the search takes a model from.
    for (const Case& c : cases)
        EXPECT_EQ(color_in(Desc().obj("Clr ", c.color)), c.expected) << c.what;
}

TEST(DescriptorColor, SearchOrder) {
    const PsdRgb red{255, 0, 0}, blue{0, 0, 255};
    // Depth first: a colour inside an earlier item wins over a later top-level one.
    EXPECT_EQ(color_in(Desc().obj("Strk", Desc().obj("Clr ", psdtest::rgb_color(255, 0, 0)))
                               .obj("Clr ", psdtest::rgb_color(0, 0, 255))),
              red);
    // A "Clr " without a model is searched inside, then the search goes on after it.
    EXPECT_EQ(color_in(Desc().obj("Clr ", Desc().obj("Clr ", psdtest::rgb_color(0, 0, 255)))),
              blue);
    // The first "Clr " holds only a Lab luminance, so nothing is found inside it and the search
    // moves on to the second.
    EXPECT_EQ(color_in(Desc().obj("Clr ", Desc().num("Lmnc", 1))
                               .obj("Clr ", psdtest::rgb_color(255, 0, 0))),
              red);
    // An empty "Clr " and a colour model under another key give nothing.
    EXPECT_EQ(color_in(Desc().obj("Clr ", Desc()).obj("Colr", psdtest::rgb_color(1, 2, 3))),
              std::nullopt);
    // Descriptors inside lists are searched.
    const Bytes stops = psdtest::list_value(
            {{"long", Writer().i32(1).b},
             {"Objc", Desc().obj("Clr ", psdtest::rgb_color(0, 0, 255)).bytes()}});
    EXPECT_EQ(color_in(Desc().item("Clrs", "VlLs", stops)), blue);
}

namespace {

struct DescriptorFiles : psdtest::SourceTest {};

} // namespace

PSD_OWN_AND_SHARED(DescriptorFiles);

// Stroke settings ("vstk": a u32 version, then a descriptor) of whole files, one per colour model.
TEST_P(DescriptorFiles, StrokeDescriptors) {
    struct Case {
        const char* file;
        std::optional<PsdRgb> first;
    };
    const Case cases[] = {
            {"stroke-color-descriptors-rgb.psd", PsdRgb{33, 39, 33}},
            {"stroke-color-descriptors-gray.psd", PsdRgb{19, 19, 19}},
            {"stroke-color-descriptors-hsb-with-rgb-mode.psd", PsdRgb{255, 255, 255}},
            {"stroke-color-descriptors-lab.psd", std::nullopt},
    };
    for (const Case& c : cases) {
        // File bytes come through the fixture under the descriptors folder, so every case runs
        // once for each source the test is set up with.
        const Bytes file = bytes(std::string("descriptors/") + c.file);
        // Every "vstk" block of the file is read, and at least one must exist.
        const auto blocks = psdtest::find_blocks(file, "vstk");
        ASSERT_FALSE(blocks.empty()) << c.file;
        for (size_t i = 0; i < blocks.size(); ++i) {
            PsdReader r(blocks[i]);
            // Skips the u32 version that comes before the descriptor.
            r.skip(4);
            std::optional<Descriptor> d;
            try {
                d = read_descriptor(r, 0);
            } catch (const PsdError& e) {
                FAIL() << c.file << ": " << e.what();
            }
            EXPECT_LT(r.size() - r.position(), 4u) << c.file; // only block padding is left
            // Only the first block's colour is checked; later blocks need only parse and end
            // cleanly, and the Lab file gives nothing, as in the models test.
            if (i == 0) {
                EXPECT_EQ(find_descriptor_color(*d), c.first) << c.file;
            }
        }
    }
}
