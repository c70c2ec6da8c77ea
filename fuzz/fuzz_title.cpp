// Fuzzes the .hvnt reader from memory (with the editor's stb codecs registered). A title that
// opens must save, and its saved bytes must open again.
#include "codecs.h"
#include "document.h"
#include "title_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hv_register_codecs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tc::Failure failure;
    TitleDocument* doc = tc::read_title_bytes(data, size, failure);
    if (!doc) {
        // A failure always says why, and what kind of failure it is.
        if (failure.text.empty() || failure.code == TC_ERROR_NONE) std::abort();
        return 0;
    }
    const tc::TitleContent& content = tc::content_of(*doc);
    const std::vector<uint8_t> saved = tc::write_title_bytes(content);

    // The saved file holds the same title (rounding to 4 decimals may move values slightly,
    // never the structure).
    tc::TitleContent back;
    std::string error;
    if (!tc::read_title_content(saved.data(), saved.size(), back, error)) std::abort();
    if (back.objects.size() != content.objects.size() || back.nextId != content.nextId ||
        back.name != content.name || back.width != content.width || back.height != content.height)
        std::abort();
    tc_free_title(doc);
    return 0;
}
