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
    Json out = Json::array();
    for (const LiveFieldEntry& f : list_live_fields(doc.get())) {
        out.push_back({{"id", f.id},
                       {"index", f.index},
                       {"name", f.name},
                       {"key", f.key},
                       {"text", f.text},
                       {"duplicate", f.duplicate},
                       {"generic", f.generic}});
    }
    print(out);
    return 0;
}

} // namespace

HV_COMMAND(fields, "fields", "FILE.hvnt", run_fields);

} // namespace hvtool
