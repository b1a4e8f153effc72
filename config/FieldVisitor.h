#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/ClassId.h"

class CRecord;
class CRecordTable;

// A 7 x 24 week grid: row 0 is Sunday through row 6 Saturday, column = hour.
using CWeekGrid = std::array<std::array<int32_t, 24>, 7>;

// One operation per kind of stored value. A record's Fields() calls these
// in stored order with each field's name (the member name without "m_").
// Implementations: the archive (load and store) and the JSON conversion.
class CFieldVisitor {
public:
    virtual ~CFieldVisitor() = default;

    // True when the visit replaces the record's values (a load).
    virtual bool IsLoading() const = 0;

    // int32: flags, indexes, counts, colours.
    virtual void Int32(const char* name, int32_t& value) = 0;
    // A four-character code, stored as an int32, first character in the low byte.
    virtual void FourCC(const char* name, uint32_t& value) = 0;
    // Seconds since 1970-01-01 00:00:00 UTC, stored as int64.
    virtual void Time(const char* name, int64_t& value) = 0;
    virtual void String(const char* name, std::string& value) = 0;
    // An int32 count followed by that many strings.
    virtual void StringList(const char* name, std::vector<std::string>& value) = 0;
    // A fixed number of values without a count.
    virtual void Int32Array(const char* name, std::span<int32_t> values) = 0;
    virtual void StringArray(const char* name, std::span<std::string> values) = 0;
    // 168 int32: row by row (Sunday first) or, with hourMajor, hour by hour
    // with the seven days of each hour together.
    virtual void WeekGrid(const char* name, CWeekGrid& grid, bool hourMajor) = 0;
    virtual void ClassId(const char* name, SClassId& value) = 0;
    // Single bytes that are in the stream only when inStream is true.
    virtual void Bytes(const char* name, std::span<uint8_t> bytes, bool inStream) = 0;
    // An embedded record, its fields in place.
    virtual void Record(const char* name, CRecord& record) = 0;
    // An int32 count followed by that many embedded records.
    virtual void Table(const char* name, CRecordTable& table) = 0;
};
