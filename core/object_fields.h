// object_fields.h — the layer's field table (TC_OBJECT_FIELDS in title_core.h) for the core's
// own loops: the file reader and writer, tc_get_object and tc_set_object.
#pragma once

#include "title_core.h"

#include <cstddef>
#include <iterator>

namespace tc {

// The rows as data, in table order (tc_object_fields hands these out).
inline constexpr ObjectField kObjectFields[] = {
#define TC_FIELD_ROW(member, key, offset, type, lo, hi, kinds, flags)                              \
    {key, offset, sizeof(ObjectRecord::member), type, lo, hi, kinds, flags},
        TC_OBJECT_FIELDS(TC_FIELD_ROW)
#undef TC_FIELD_ROW
};
inline constexpr size_t kObjectFieldCount = std::size(kObjectFields);

// Calls fn(row, objects.member...) for every row, in table order. TitleObject and ObjectRecord
// name their fields alike, so one loop can read one and write the other: fn overloads on the
// members' types and looks at the row for the rest (key, limits, flags).
template <typename Fn, typename... Objects>
void for_each_field(Fn&& fn, Objects&&... objects) {
    const ObjectField* row = kObjectFields;
#define TC_FIELD_VISIT(member, ...) fn(*row++, objects.member...);
    TC_OBJECT_FIELDS(TC_FIELD_VISIT)
#undef TC_FIELD_VISIT
}

} // namespace tc
