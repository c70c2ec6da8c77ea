// codecs.h — the picture and compression codecs the editor (and hvtool) register with the core:
// stb_image for decoding, stb_image_write for PNG encoding, stb's zlib inflater.
#pragma once

#include "title_core.h"

// The table of all four codecs.
CodecTable hv_codec_table();
// Registers hv_codec_table() with the core; call once at start-up, before any file work.
void hv_register_codecs();
