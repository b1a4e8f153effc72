#include "tools/JsonFieldWriter.h"

#include <cstdio>

#include "config/Record.h"
#include "tools/JsonText.h"

CJsonFieldWriter::Json CJsonFieldWriter::ToObject(CRecord& record) {
    Json object = Json::object();
    CJsonFieldWriter writer(object);
    record.Fields(writer);
    return object;
}

CJsonFieldWriter::Json CJsonFieldWriter::StringValue(const std::string& text) {
    if (IsValidUtf8(text)) {
        return text;
    }
    return Json{{"hex", ToHex(text)}};
}

// Each byte of the code is one character U+0000..U+00FF, so any code,
// printable or not, is a four-character string.
CJsonFieldWriter::Json CJsonFieldWriter::FourCCValue(uint32_t code) {
    std::u32string chars;
    for (int i = 0; i < 4; ++i) {
        chars += static_cast<char32_t>((code >> (8 * i)) & 0xFF);
    }
    return EncodeUtf8(chars);
}

std::string CJsonFieldWriter::ClassIdText(const SClassId& id) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(id.m_data1), static_cast<unsigned>(id.m_data2),
                  static_cast<unsigned>(id.m_data3), id.m_data4[0], id.m_data4[1], id.m_data4[2],
                  id.m_data4[3], id.m_data4[4], id.m_data4[5], id.m_data4[6], id.m_data4[7]);
    return text;
}

void CJsonFieldWriter::Int32(const char* name, int32_t& value) {
    m_object[name] = value;
}

void CJsonFieldWriter::FourCC(const char* name, uint32_t& value) {
    m_object[name] = FourCCValue(value);
}

void CJsonFieldWriter::Time(const char* name, int64_t& value) {
    m_object[name] = value;
}

void CJsonFieldWriter::String(const char* name, std::string& value) {
    m_object[name] = StringValue(value);
}

void CJsonFieldWriter::StringList(const char* name, std::vector<std::string>& value) {
    Json list = Json::array();
    for (const std::string& s : value) {
        list.push_back(StringValue(s));
    }
    m_object[name] = std::move(list);
}

void CJsonFieldWriter::Int32Array(const char* name, std::span<int32_t> values) {
    m_object[name] = Json(std::vector<int32_t>(values.begin(), values.end()));
}

void CJsonFieldWriter::StringArray(const char* name, std::span<std::string> values) {
    Json list = Json::array();
    for (const std::string& s : values) {
        list.push_back(StringValue(s));
    }
    m_object[name] = std::move(list);
}

// Both grids read as seven rows of 24 hours, Sunday first, whatever order
// the file keeps them in.
void CJsonFieldWriter::WeekGrid(const char* name, CWeekGrid& grid, bool) {
    Json rows = Json::array();
    for (const auto& row : grid) {
        rows.push_back(Json(std::vector<int32_t>(row.begin(), row.end())));
    }
    m_object[name] = std::move(rows);
}

void CJsonFieldWriter::ClassId(const char* name, SClassId& value) {
    m_object[name] = ClassIdText(value);
}

// Always written, so the JSON has one shape; while the key is switched off
// the file does not hold it and a loaded record shows zeros.
void CJsonFieldWriter::Bytes(const char* name, std::span<uint8_t> bytes, bool) {
    m_object[name] = ToHex(bytes);
}

void CJsonFieldWriter::Record(const char* name, CRecord& record) {
    m_object[name] = ToObject(record);
}

void CJsonFieldWriter::Table(const char* name, CRecordTable& table) {
    Json list = Json::array();
    for (std::size_t i = 0; i < table.Count(); ++i) {
        list.push_back(ToObject(table.At(i)));
    }
    m_object[name] = std::move(list);
}
