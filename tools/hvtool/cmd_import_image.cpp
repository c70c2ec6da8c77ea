// cmd_import_image.cpp — `hvtool import-image TITLE.hvnt PICTURE OUT.hvnt`: adds a picture as a
// layer and saves the result. TITLE "-" starts from a new 1920 x 1080 title.
#include "hvtool.h"

#include <memory>

namespace hvtool {
namespace {

int run_import_image(const std::vector<std::string>& args) {
    if (args.size() != 3) return usage_error("import-image");
    DocPtr doc(args[0] == "-" ? tc_new_title(1920, 1080) : tc_open_title(args[0].c_str()),
               tc_free_title);
    if (!doc) return fail_with_core_error();
    const int32_t index = tc_import_image(doc.get(), args[1].c_str());
    if (index < 0) return fail_with_core_error();
    if (tc_save_title(doc.get(), args[2].c_str()) != 0) return fail_with_core_error();

    auto record = std::make_unique<ObjectRecord>();
    tc_get_object(doc.get(), index, record.get()); // cannot fail: the layer was just added
    print({{"index", index},
           {"id", record->id},
           {"name", record->name},
           {"asset", record->asset},
           {"x", json_number(record->x)},
           {"y", json_number(record->y)},
           {"w", json_number(record->w)},
           {"h", json_number(record->h)}});
    return 0;
}

} // namespace

HV_COMMAND(import_image, "import-image", "TITLE.hvnt|- PICTURE OUT.hvnt", run_import_image);

} // namespace hvtool
