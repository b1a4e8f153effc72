#pragma once

#include "config/FieldVisitor.h"

class CArchive;

// Runs a record's field list against an archive: each value is written or
// read, as the archive's direction says, in its stored encoding.
class CArchiveFields : public CFieldVisitor {
public:
    explicit CArchiveFields(CArchive& archive) : m_archive(archive) {}

    bool IsLoading() const override;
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
    CArchive& m_archive;
};
