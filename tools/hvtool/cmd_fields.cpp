// cmd_fields.cpp — `hvtool fields FILE.hvnt`: the title's live fields as one JSON array, bottom
// layer first, each {"id", "index", "name", "key", "text", "duplicate", "generic"} with its whole
// text. Keys, duplicates and generic names follow the rules the editor shows
// (fields/live_field_rules.h).
#include "hvtool.h"
#include "live_field_rules.h"

namespace hvtool {
namespace {

int run_fields(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage_error("fields");
    DocPtr doc(tc_open_title(args[0].c_str()), tc_free_title);
    if (!doc) return fail_with_core_error();
    JsonWriter j;
    j.begin_array();
    for (const LiveFieldEntry& f : list_live_fields(doc.get())) {
        j.begin_object();
        j.key("id").value(f.id);
        j.key("index").value(f.index);
        j.key("name").value(f.name);
        j.key("key").value(f.key);
        j.key("text").value(f.text);
        j.key("duplicate").value(f.duplicate);
        j.key("generic").value(f.generic);
        j.end_object();
    }
    j.end_array();
    j.print();
    return 0;
}

} // namespace

HV_COMMAND(fields, "fields", "FILE.hvnt", run_fields);

} // namespace hvtool
