#include "config/ArchiveFields.h"

#include "config/Archive.h"
#include "config/Record.h"

void CRecord::Serialize(CArchive& archive) {
    CArchiveFields fields(archive);
    Fields(fields);
}

bool CArchiveFields::IsLoading() const {
    return m_archive.IsLoading();
}

void CArchiveFields::Int32(const char*, int32_t& value) {
    if (m_archive.IsStoring()) {
        m_archive.WriteInt32(value);
    } else {
        value = m_archive.ReadInt32();
    }
}

void CArchiveFields::FourCC(const char*, uint32_t& value) {
    if (m_archive.IsStoring()) {
        m_archive.WriteUInt32(value);
    } else {
        value = m_archive.ReadUInt32();
    }
}

void CArchiveFields::Time(const char*, int64_t& value) {
    if (m_archive.IsStoring()) {
        m_archive.WriteInt64(value);
    } else {
        value = m_archive.ReadInt64();
    }
}

void CArchiveFields::String(const char*, std::string& value) {
    if (m_archive.IsStoring()) {
        m_archive.WriteString(value);
    } else {
        value = m_archive.ReadString();
    }
}

void CArchiveFields::StringList(const char*, std::vector<std::string>& value) {
    if (m_archive.IsStoring()) {
        m_archive.WriteStringList(value);
    } else {
        m_archive.ReadStringList(value);
    }
}

void CArchiveFields::Int32Array(const char* name, std::span<int32_t> values) {
    for (int32_t& v : values) {
        Int32(name, v);
    }
}

void CArchiveFields::StringArray(const char* name, std::span<std::string> values) {
    for (std::string& s : values) {
        String(name, s);
    }
}

void CArchiveFields::WeekGrid(const char* name, CWeekGrid& grid, bool hourMajor) {
    if (hourMajor) {
        for (int hour = 0; hour < 24; ++hour) {
            for (int day = 0; day < 7; ++day) {
                Int32(name, grid[day][hour]);
            }
        }
    } else {
        for (auto& row : grid) {
            Int32Array(name, row);
        }
    }
}

void CArchiveFields::ClassId(const char*, SClassId& value) {
    if (m_archive.IsStoring()) {
        m_archive.WriteUInt32(value.m_data1);
        m_archive.WriteUInt16(value.m_data2);
        m_archive.WriteUInt16(value.m_data3);
        for (uint8_t b : value.m_data4) {
            m_archive.WriteByte(b);
        }
    } else {
        value.m_data1 = m_archive.ReadUInt32();
        value.m_data2 = m_archive.ReadUInt16();
        value.m_data3 = m_archive.ReadUInt16();
        for (uint8_t& b : value.m_data4) {
            b = m_archive.ReadByte();
        }
    }
}

void CArchiveFields::Bytes(const char*, std::span<uint8_t> bytes, bool inStream) {
    if (!inStream) {
        return;
    }
    for (uint8_t& b : bytes) {
        if (m_archive.IsStoring()) {
            m_archive.WriteByte(b);
        } else {
            b = m_archive.ReadByte();
        }
    }
}

void CArchiveFields::Record(const char*, CRecord& record) {
    record.Fields(*this);
}

void CArchiveFields::Table(const char*, CRecordTable& table) {
    if (m_archive.IsStoring()) {
        m_archive.WriteInt32(static_cast<int32_t>(table.Count()));
        for (std::size_t i = 0; i < table.Count(); ++i) {
            table.At(i).Fields(*this);
        }
        return;
    }
    table.Clear();
    const int32_t count = m_archive.ReadInt32();
    // A record is appended only once it has been read whole, so a file cut
    // inside a record keeps the records before it and nothing half-read.
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CRecord> record = table.NewDefault();
        record->Fields(*this);
        table.Append(*record);
    }
}
