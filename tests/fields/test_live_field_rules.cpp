// Live-field rules: keys, generic names, duplicates, and the list read from a title.
#include "live_field_rules.h"

#include "document.h" // to store a text longer than a record holds
#include "field_name_cases.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The naming cases live in a fixture that the graphic's JavaScript is held to as well
// (tests/ograf/test_graphic_chromium.cpp).
TEST(FieldKey, FoldsCaseAndReplacesEverythingElse) {
    nlohmann::json cases = hvtest::field_name_cases();
    for (const auto& c : cases["field_key"]["cases"])
        EXPECT_EQ(field_key(c[0].get<std::string>()), c[1].get<std::string>()) << c[0];
}

// Data names a field by its key as given (manifest, hvtool fields) or by a layer name.
TEST(FieldKey, DataKeysAreKeysFirstThenNames) {
    nlohmann::json table = hvtest::field_name_cases()["data_field_key"];
    const auto keys = table["keys"].get<std::set<std::string>>();
    for (const auto& c : table["cases"])
        EXPECT_EQ(data_field_key(c[0].get<std::string>(), keys), c[1].get<std::string>()) << c[0];
}

TEST(GenericName, OnlyTheNamesNewLayersReceive) {
    nlohmann::json cases = hvtest::field_name_cases();
    for (const auto& c : cases["generic_name"]["cases"])
        EXPECT_EQ(is_generic_field_name(c[0].get<std::string>()), c[1].get<bool>()) << c[0];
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
