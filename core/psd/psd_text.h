// psd_text.h — text layers: the type tool block ("TySh") and its text engine data.
//
// Only what the import uses is taken from a text layer: the text, one font name, one fill colour,
// one size and the paragraph alignment. The engine data is searched for a few keys, not parsed.
#pragma once

#include "psd_document.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tc::psd {

// Reads the bytes of a "TySh" block: version (skipped), the transform (6 doubles, xy and yy
// kept), text and descriptor versions, then the text descriptor (depth 0). The warp data after
// it is not read. The text comes from the "Txt " item ("\r" becomes "\n", trailing "\n" removed),
// styling from the "EngineData" item (scan_engine_data), and the size is scaled by the transform
// (sqrt(xy² + yy²) when above 0.0001).
// Throws PsdError with the descriptor's or the reader's error text (offsets from the block start).
PsdTextInfo read_type_tool(std::span<const uint8_t> block);

// Fills size, colour, alignment and font of info from the text engine data where the keys are
// found ("/StyleRun", "/FontSize ", "/FillColor" "/Values [", "/Justification ", "/Font ",
// "/FontSet" ... "/StyleSheetSet" with its "/Name (" entries); what is not found keeps its value.
// Never fails. The size written here is before the transform scale.
void scan_engine_data(std::span<const uint8_t> bytes, PsdTextInfo& info);

// Layer-record hook for a "TySh" block: sets record.text from read_type_tool, or on failure
// leaves record.text as it is and appends "text layer '<record.name>': <error>" to warnings
// (record.name as read so far). The layer keeps its pixels either way.
void read_text_layer_block(std::span<const uint8_t> block, PsdLayerRecord& record,
                           std::vector<std::string>& warnings);

} // namespace tc::psd
