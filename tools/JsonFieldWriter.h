#pragma once

#include <nlohmann/json.hpp>

#include "config/FieldVisitor.h"

// Turns a record's fields into JSON members named as the fields, in stored
// order. Strings that are valid UTF-8 become JSON strings; any other bytes
// become {"hex": "<two digits per byte>"} so that nothing is lost.
class CJsonFieldWriter : public CFieldVisitor {
public:
    using Json = nlohmann::ordered_json;

    explicit CJsonFieldWriter(Json& object) : m_object(object) {}

    // A record's fields as one JSON object.
    static Json ToObject(CRecord& record);
    static Json StringValue(const std::string& text);
    static Json FourCCValue(uint32_t code);
    static std::string ClassIdText(const SClassId& id);

    bool IsLoading() const override { return false; }
    void Int32(const char* name, int32_t& value) override;
    void FourCC(const char* name, uint32_t& value) override;
    void Time(const char* name, int64_t& value) override;
    void String(const char* name, std::string& value) override;
    void StringList(const char* name, std::vector<std::string>& value) override;
    void Int32Array(const char* name, std::span<int32_t> values) override;
    void StringArray(const char* name, std::span<std::string> values) override;
    void WeekGrid(const char* name, CWeekGrid& grid, bool hourMajor) override;
    void ClassId(const char* name, SClassId& value) override;
    void Bytes(const char* name, std::span<uint8_t> bytes, bool inStream) override;
    void Record(const char* name, CRecord& record) override;
    void Table(const char* name, CRecordTable& table) override;

private:
    Json& m_object;
};
