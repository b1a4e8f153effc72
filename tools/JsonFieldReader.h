#pragma once

#include <set>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "config/FieldVisitor.h"

// A JSON value that does not fit its field; the text names the key path
// (for example "cameras[1].alertType.mailPort").
class CJsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills a record from a JSON object by the record's own field list. Fields
// the object does not name keep their values; unknown keys, wrong types and
// wrong sizes raise CJsonFieldError before anything is written anywhere.
class CJsonFieldReader : public CFieldVisitor {
public:
    using Json = nlohmann::ordered_json;

    // Fills record from value, which must be an object; path names it in
    // messages ("" for the top level).
    static void Fill(const Json& value, const std::string& path, CRecord& record);

    bool IsLoading() const override { return true; }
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
    CJsonFieldReader(const Json& object, std::string path);

    // The member called name, or nullptr; marks it as used.
    const Json* Find(const char* name);
    std::string PathOf(const char* name) const;
    void RefuseUnusedKeys() const;

    const Json& m_object;
    std::string m_path;
    std::set<std::string> m_used;
};
