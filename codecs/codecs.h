// codecs.h — the picture and compression codecs the editor (and hvtool) register with the core:
// libpng for reading PNG and zlib for writing it, libjpeg-turbo for JPEG, stb_image for BMP, TGA
// and GIF only, and libdeflate for zlib data, with stb's inflater as the lenient second reading.
#pragma once

#include "title_core.h"

// The table of all four codecs.
CodecTable hv_codec_table();
// Registers hv_codec_table() with the core; call once at start-up, before any file work.
void hv_register_codecs();
