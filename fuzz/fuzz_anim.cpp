// Fuzzes animation evaluation with arbitrary layer records: any bytes as an ObjectRecord, with
// the phase, time and title size taken from the bytes after it. Evaluation must stay inside the
// record, keep its documented ranges, and normalisation must keep its invariants.
#include "anim/anim_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void check_sample(const AnimSample& s) {
    if (s.visible != 0 && s.visible != 1) std::abort();
    for (float f : {s.clipLeft, s.clipTop, s.clipRight, s.clipBottom, s.reveal, s.effectOpacity})
        if (!(f >= 0.0f && f <= 1.0f)) std::abort();
}

void check_track(const std::vector<Keyframe>& keys) {
    if (keys.size() > TC_MAX_KEYS) std::abort();
    for (size_t i = 0; i < keys.size(); ++i) {
        const Keyframe& k = keys[i];
        if (!std::isfinite(k.time) || !std::isfinite(k.x) || !std::isfinite(k.y)) std::abort();
        if (k.time < 0 || k.time > 600 || k.interp < 0 || k.interp > 2) std::abort();
        if (i > 0 && !(k.time - keys[i - 1].time >= tc::kKeyMergeDistance)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto record = std::make_unique<ObjectRecord>();
    std::memset(record.get(), 0, sizeof(ObjectRecord));
    std::memcpy(record.get(), data, std::min(size, sizeof(ObjectRecord)));

    struct {
        int32_t phase;
        float time;
        uint32_t width, height;
    } extra{0, 0.5f, 1920, 1080};
    if (size > sizeof(ObjectRecord))
        std::memcpy(&extra, data + sizeof(ObjectRecord),
                    std::min(size - sizeof(ObjectRecord), sizeof extra));

    AnimSample s;
    for (int32_t phase : {extra.phase, int32_t{0}, int32_t{1}, int32_t{2}, int32_t{3}}) {
        if (tc_evaluate_animation(record.get(), extra.width, extra.height, phase, extra.time, &s) !=
            0)
            std::abort();
        // A broken record may give NaN offsets or scales, but never a broken range or visibility.
        check_sample(s);
    }
    if (tc_sample_object(record.get(), extra.time, record.get()) != 0) std::abort();

    // The record's key slots as one long track (any count of keys, as a file may hold).
    std::vector<Keyframe> keys(size / sizeof(Keyframe));
    if (!keys.empty()) std::memcpy(keys.data(), data, keys.size() * sizeof(Keyframe));
    tc::normalize_track(keys);
    check_track(keys);

    const AnimPreset p = tc::clamp_preset(record->in);
    if (p.effect < 0 || p.effect > 8 || !(p.delay >= 0 && p.delay <= 600) ||
        !(p.duration >= 0 && p.duration <= 60))
        std::abort();
    return 0;
}
