/*
 * Reads a record from a JSON object through a CFieldVisitor: the record calls one method per
 * field, and each method looks its key up, converts the value and checks its range. Find marks
 * each key it is asked for in m_used, and Fill then refuses any key that no field claimed. Nested
 * records and table entries recurse through Fill with a dotted, indexed path, so each refusal is a
 * CJsonFieldError whose text starts with the full key path. A field whose key is absent keeps its
 * value.
 */
#include "tools/JsonFieldReader.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <memory>

#include "config/ArchiveFields.h"
#include "config/Record.h"
#include "tools/JsonText.h"

namespace {

using Json = CJsonFieldReader::Json;

[[noreturn]] void Refuse(const std::string& path, const std::string& problem) {
    // A refusal ends the whole fill by throwing; the message reads "path: problem".
    throw CJsonFieldError(path + ": " + problem);
}

std::string Index(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// Positive JSON integers arrive as unsigned and negative ones as signed, so each branch checks
// only the bounds it can cross: for int32, 4294967296 fails the maximum while -1 passes. Floats,
// booleans and strings reach Refuse, so a flag must be written as a number such as 1, not true.
template <class T> T IntegerValue(const Json& j, const std::string& path, const char* what) {
    if (j.is_number_unsigned()) {
        auto v = j.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<T>::max())) {
            return static_cast<T>(v);
        }
    } else if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if (v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max()) {
            return static_cast<T>(v);
        }
    }
    Refuse(path, std::string("expected ") + what);
}

int32_t Int32Value(const Json& j, const std::string& path) {
    return IntegerValue<int32_t>(j, path, "an integer from -2147483648 to 2147483647");
}

std::string StringValue(const Json& j, const std::string& path) {
    std::string bytes;
    if (j.is_string()) {
        bytes = j.get<std::string>();
    } else if (j.is_object() && j.size() == 1 && j.contains("hex") && j["hex"].is_string()) {
        std::optional<std::string> raw = FromHex(j["hex"].get<std::string>());
        if (!raw) {
            Refuse(path, "expected an even number of hex digits in \"hex\"");
        }
        bytes = std::move(*raw);
    } else {
        Refuse(path, "expected a string or {\"hex\": \"...\"}");
    }
    // A zero byte would cut the string when the file is read back.
    if (bytes.find('\0') != std::string::npos) {
        Refuse(path, "a string cannot hold a zero byte");
    }
    return bytes;
}

// A text over its field's limit is refused, not cut: the user sees what
// would not fit.
std::string LimitedStringValue(const Json& j, const std::string& path, const char* field) {
    std::string bytes = StringValue(j, path);
    // The limit is looked up by field name, so each element of a string list or array shares its
    // field's limit.
    const std::size_t limit = StoredTextLimit(field);
    if (bytes.size() > limit) {
        Refuse(path, "longer than " + std::to_string(limit) + " bytes (" +
                         std::to_string(bytes.size()) + ")");
    }
    return bytes;
}

const Json& ArrayOfSize(const Json& j, const std::string& path, std::size_t size, const char* of) {
    if (!j.is_array() || j.size() != size) {
        Refuse(path, "expected an array of " + std::to_string(size) + " " + of);
    }
    return j;
}

} // namespace

CJsonFieldReader::CJsonFieldReader(const Json& object, std::string path)
    : m_object(object), m_path(std::move(path)) {}

void CJsonFieldReader::Fill(const Json& value, const std::string& path, CRecord& record) {
    if (!value.is_object()) {
        Refuse(path.empty() ? "(top level)" : path, "expected an object");
    }
    CJsonFieldReader reader(value, path);
    // The record sets the order: it calls one visitor method per field, and each of those claims
    // its key through Find.
    record.Fields(reader);
    // This runs after all fields, so only keys that no field of this record claimed are refused;
    // nested objects were checked by their own Fill.
    reader.RefuseUnusedKeys();
}

std::string CJsonFieldReader::PathOf(const char* name) const {
    // Path "cameras[1]" with name "alertType" gives "cameras[1].alertType"; at the top level the
    // name stands alone.
    return m_path.empty() ? name : m_path + "." + name;
}

const Json* CJsonFieldReader::Find(const char* name) {
    auto it = m_object.find(name);
    if (it == m_object.end()) {
        return nullptr;
    }
    // The key is marked as soon as it is found, even if its value is then refused.
    m_used.insert(name);
    return &*it;
}

void CJsonFieldReader::RefuseUnusedKeys() const {
    for (const auto& item : m_object.items()) {
        if (m_used.count(item.key()) == 0) {
            Refuse(PathOf(item.key().c_str()), "unknown key");
        }
    }
}

void CJsonFieldReader::Int32(const char* name, int32_t& value) {
    if (const Json* j = Find(name)) {
        value = Int32Value(*j, PathOf(name));
    }
}

void CJsonFieldReader::FourCC(const char* name, uint32_t& value) {
    const Json* j = Find(name);
    if (j == nullptr) {
        return;
    }
    // A non-string yields no characters and so fails the size test. Each character must fit in one
    // byte and goes to byte i, the first one lowest: "MSVC" gives 0x4356534D.
    std::u32string chars = j->is_string() ? DecodeUtf8(j->get<std::string>()) : U"";
    bool fits = chars.size() == 4;
    uint32_t code = 0;
    for (std::size_t i = 0; fits && i < 4; ++i) {
        fits = chars[i] <= 0xFF;
        code |= static_cast<uint32_t>(chars[i]) << (8 * i);
    }
    if (!fits) {
        Refuse(PathOf(name), "expected a four-character code such as \"MSVC\"");
    }
    value = code;
}

void CJsonFieldReader::Time(const char* name, int64_t& value) {
    if (const Json* j = Find(name)) {
        value = IntegerValue<int64_t>(*j, PathOf(name), "whole seconds since 1970");
    }
}

void CJsonFieldReader::String(const char* name, std::string& value) {
    if (const Json* j = Find(name)) {
        value = LimitedStringValue(*j, PathOf(name), name);
    }
}

void CJsonFieldReader::StringList(const char* name, std::vector<std::string>& value) {
    const Json* j = Find(name);
    if (j == nullptr) {
        return;
    }
    const std::string path = PathOf(name);
    if (!j->is_array()) {
        Refuse(path, "expected an array of strings");
    }
    // The list is built apart and assigned only once every element passes, so a refusal leaves
    // value as it was; an empty array empties it.
    std::vector<std::string> list;
    for (std::size_t i = 0; i < j->size(); ++i) {
        list.push_back(LimitedStringValue((*j)[i], Index(path, i), name));
    }
    value = std::move(list);
}

void CJsonFieldReader::Int32Array(const char* name, std::span<int32_t> values) {
    const Json* j = Find(name);
    if (j == nullptr) {
        return;
    }
    const std::string path = PathOf(name);
    // The array length must equal the field's fixed count exactly; the elements are then assigned
    // in order.
    ArrayOfSize(*j, path, values.size(), "integers");
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = Int32Value((*j)[i], Index(path, i));
    }
}

void CJsonFieldReader::StringArray(const char* name, std::span<std::string> values) {
    const Json* j = Find(name);
    if (j == nullptr) {
        return;
    }
    const std::string path = PathOf(name);
    ArrayOfSize(*j, path, values.size(), "strings");
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = LimitedStringValue((*j)[i], Index(path, i), name);
    }
}

void CJsonFieldReader::WeekGrid(const char* name, CWeekGrid& grid, bool) {
    const Json* j = Find(name);
    if (j == nullptr) {
        return;
    }
    const std::string path = PathOf(name);
    // The grid is seven rows of 24, indexed grid[day][hour]. The third argument is unused, so the
    // JSON has Sunday-first rows whatever the stored order, and a bad cell is named like
    // "alertHours[2][13]".
    ArrayOfSize(*j, path, 7, "arrays of 24 integers (Sunday first)");
    for (std::size_t day = 0; day < 7; ++day) {
        const std::string rowPath = Index(path, day);
        ArrayOfSize((*j)[day], rowPath, 24, "integers (hours 0 to 23)");
        for (std::size_t hour = 0; hour < 24; ++hour) {
            grid[day][hour] = Int32Value((*j)[day][hour], Index(rowPath, hour));
        }
    }
}

void CJsonFieldReader::ClassId(const char* name, SClassId& value) {
    const Json* j = Find(name);
    if (j == nullptr) {
        return;
    }
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    std::string text = j->is_string() ? j->get<std::string>() : "";
    std::optional<std::string> raw;
    // The braces sit at 0 and 37 and the dashes at 9, 14, 19 and 24; the 32 digits between them
    // decode to 16 bytes, and a non-hex digit leaves raw empty.
    if (text.size() == 38 && text[0] == '{' && text[9] == '-' && text[14] == '-' &&
        text[19] == '-' && text[24] == '-' && text[37] == '}') {
        raw = FromHex(text.substr(1, 8) + text.substr(10, 4) + text.substr(15, 4) +
                      text.substr(20, 4) + text.substr(25, 12));
    }
    if (!raw) {
        Refuse(PathOf(name), "expected a class identifier {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}");
    }
    auto byte = [&raw](std::size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>((*raw)[i]));
    };
    // The first three groups are read big-endian as written and the last eight bytes in order:
    // "{00000001-0002-0003-0405-060708090A0B}" gives data1 1, data2 2, data3 3 and data4 04 05 06
    // 07 08 09 0A 0B.
    value.m_data1 = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    value.m_data2 = static_cast<uint16_t>(byte(4) << 8 | byte(5));
    value.m_data3 = static_cast<uint16_t>(byte(6) << 8 | byte(7));
    for (std::size_t i = 0; i < 8; ++i) {
        value.m_data4[i] = static_cast<uint8_t>(byte(8 + i));
    }
}

void CJsonFieldReader::Bytes(const char* name, std::span<uint8_t> bytes, bool) {
    const Json* j = Find(name);
    if (j == nullptr) {
        return;
    }
    std::optional<std::string> raw;
    if (j->is_string()) {
        raw = FromHex(j->get<std::string>());
    }
    // The decoded length must equal the field's size, so a 128-byte field takes exactly 256 hex
    // digits; the third argument is unused.
    if (!raw || raw->size() != bytes.size()) {
        Refuse(PathOf(name), "expected " + std::to_string(bytes.size() * 2) + " hex digits");
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>((*raw)[i]);
    }
}

void CJsonFieldReader::Record(const char* name, CRecord& record) {
    if (const Json* j = Find(name)) {
        // Recursing with the dotted path applies the same rules on unknown and absent keys to the
        // nested object.
        Fill(*j, PathOf(name), record);
    }
}

void CJsonFieldReader::Table(const char* name, CRecordTable& table) {
    const Json* j = Find(name);
    if (j == nullptr) {
        return;
    }
    const std::string path = PathOf(name);
    if (!j->is_array()) {
        Refuse(path, "expected an array of objects");
    }
    if (j->size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        Refuse(path, "too many entries");
    }
    // The JSON array replaces the whole table, so an empty array leaves it empty. Each entry
    // starts from NewDefault, so keys it omits take default values, not those of the entry it
    // replaces.
    table.Clear();
    for (std::size_t i = 0; i < j->size(); ++i) {
        std::unique_ptr<CRecord> record = table.NewDefault();
        Fill((*j)[i], Index(path, i), *record);
        table.Append(*record);
    }
}
