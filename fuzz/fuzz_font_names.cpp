// fuzz_font_names.cpp — the font name-table and metrics readers (TrueType, OpenType,
// collections) on arbitrary bytes. The reader has no toolkit code, so its one source file is built
// in here.
#include "../fonts/font_names.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto entry = read_font_names_from_memory(data, size, "fuzz.ttf")) {
        // A found entry always has a family; the keys of its names must be computable.
        if (entry->family.empty()) __builtin_trap();
        (void)normalize_font_key(entry->display_name);
        (void)normalize_font_key(entry->postscript_name);
    }
    // Metrics, when found, can size text: a positive em and ascent above descent.
    if (auto m = read_font_metrics_from_memory(data, size);
        m && (m->units_per_em <= 0 || m->ascent <= m->descent))
        __builtin_trap();
    return 0;
}
