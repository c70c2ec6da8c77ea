// psd_inflate.h — ZIP channel data inflated a band of rows at a time.
//
// A 16- or 32-bit channel is kept at 8 bits per sample, so inflating it whole would hold a copy
// two or four times the size of what is kept. Here the deflate data is inflated with zlib's
// streaming inflater into a small band buffer, and each band is handed on before the next one is
// made. What is accepted is what the registered one-shot inflater accepts: a zlib stream (its
// header checked, its checksum not), else raw deflate data from the first byte; data that would
// produce more than the expected bytes fails; data that ends early leaves the rest zero.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tc::psd {

// Receives rows [first, first + count) of the channel, row_bytes each, one after the other (they
// may be changed in place).
using RowBand = std::function<void(uint8_t* rows, uint32_t first, uint32_t count)>;

// Inflates `rows` rows of `row_bytes` bytes from src and hands them to `band` in order (rows past
// the end of the data are zero). When the zlib reading fails part-way, the raw reading starts
// again from the first row. False when neither reading works; the rows already handed on are then
// to be discarded. `buffer` is working memory, grown to one band.
bool inflate_rows(std::span<const uint8_t> src, size_t row_bytes, uint32_t rows,
                  std::vector<uint8_t>& buffer, const RowBand& band);

} // namespace tc::psd
