// Live-field rules: keys, generic names, duplicates, and the list read from a title.
#include "live_field_rules.h"

#include "document.h" // to store a text longer than a record holds

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(FieldKey, FoldsCaseAndReplacesEverythingElse) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {
            {"Guest Name", "guest_name"},
            {"guest_name", "guest_name"},
            {"Guest  Name", "guest__name"},
            {"Role-2", "role-2"},
            {"A.b!", "a_b_"},
            {"", "_unnamed_"},
            // keys that would start with "_" or the vendor prefix "v_" get one more "_"
            {"_unnamed_", "__unnamed_"},
            {"(unnamed)", "__unnamed_"},
            {" Name", "__name"},
            {"v_note", "_v_note"},
            {"V Note", "_v_note"},
            {"vote", "vote"},
            // every byte of a non-ASCII character becomes '_': two bytes for ö and ü alike
            {"Größe", "gr____e"},
            {"Grüße", "gr____e"},
    };
    for (const Case& c : cases) EXPECT_EQ(field_key(c.name), c.key) << c.name;
}

// Data names a field by its key as given (manifest, hvtool fields) or by a layer name.
TEST(FieldKey, DataKeysAreKeysFirstThenNames) {
    const std::set<std::string> keys = {"_unnamed_", "__unnamed_", "guest_name", "_v_note"};
    const std::pair<const char*, const char*> cases[] = {
            {"_unnamed_", "_unnamed_"}, // the unnamed layer, by its key
            {"__unnamed_", "__unnamed_"}, {"Guest Name", "guest_name"}, {"_v_note", "_v_note"},
            {"V Note", "_v_note"},        {"nothing", "nothing"},
    };
    for (const auto& [given, key] : cases) EXPECT_EQ(data_field_key(given, keys), key) << given;
}

TEST(GenericName, OnlyTheNamesNewLayersReceive) {
    struct Case {
        const char* name;
        bool generic;
    };
    const Case cases[] = {{"", true},         {"Text", true},   {"Text 2", true}, {"Text 12", true},
                          {"Text 2b", false}, {"Text ", false}, {"Text3", false}, {"Title", false},
                          {"text 2", false},  {" Text", false}};
    for (const Case& c : cases)
        EXPECT_EQ(is_generic_field_name(c.name), c.generic) << '"' << c.name << '"';
}

using DocPtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;

void add(TitleDocument* doc, uint32_t kind, const std::string& name, const std::string& text = "") {
    const int32_t index = tc_add_object(doc, kind);
    auto r = std::make_unique<ObjectRecord>();
    ASSERT_EQ(tc_get_object(doc, index, r.get()), 0);
    snprintf(r->name, sizeof r->name, "%s", name.c_str());
    snprintf(r->text, sizeof r->text, "%s", text.c_str());
    ASSERT_EQ(tc_set_object(doc, index, r.get()), 0);
}

TEST(LiveFieldList, TextLayersBottomFirstWithFlags) {
    DocPtr doc(tc_new_title(1920, 1080), tc_free_title);
    add(doc.get(), TC_KIND_TEXT, "Guest Name", "Ada");
    add(doc.get(), TC_KIND_RECT, "Bar");
    add(doc.get(), TC_KIND_TEXT, "guest_name");
    add(doc.get(), TC_KIND_TEXT, "");
    add(doc.get(), TC_KIND_TEXT, "Role");
    const std::vector<LiveFieldEntry> f = list_live_fields(doc.get());
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].name, "Guest Name");
    EXPECT_EQ(f[0].index, 0);
    EXPECT_EQ(f[0].text, "Ada");
    EXPECT_TRUE(f[0].duplicate);
    EXPECT_EQ(f[1].index, 2);
    EXPECT_TRUE(f[1].duplicate);
    EXPECT_TRUE(f[2].generic);
    EXPECT_FALSE(f[2].duplicate); // the only unnamed one
    EXPECT_FALSE(f[3].duplicate);
    EXPECT_FALSE(f[3].generic);
    EXPECT_TRUE(list_live_fields(nullptr).empty());
}

TEST(LiveFieldList, CarriesTheWholeLongText) {
    DocPtr doc(tc_new_title(1920, 1080), tc_free_title);
    add(doc.get(), TC_KIND_TEXT, "Crawl");
    tc::content_of(*doc).objects[0].text = std::string(5000, 'x'); // only a file can hold this much
    EXPECT_EQ(list_live_fields(doc.get())[0].text, std::string(5000, 'x'));
}

} // namespace
