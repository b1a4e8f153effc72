/*
 * Writes and reads records through an archive by running each record's own field list against a
 * visitor, so one list fixes the stored order in both directions. While it walks nested records,
 * tables and arrays, CArchiveFields keeps a path stack that names each text's place. With a
 * CLongTexts attached, a loaded text over its field's limit is cut and kept under that place, and
 * a later store writes the whole text back while the field still holds the cut.
 */
#include "config/ArchiveFields.h"

#include "config/Archive.h"
#include "config/Record.h"

// The limit depends only on the field's own name, not on its path, so a "name" field in any record
// gets 256 bytes.
std::size_t StoredTextLimit(std::string_view field) {
    if (field == "name") {
        return 256;
    }
    if (field == "mailMessage" || field == "text1" || field == "text2" || field == "text3") {
        return 64 * 1024;
    }
    return 4096;
}

std::string CutText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    std::size_t kept = limit;
    // Reached only when text is longer than limit, so text[kept] exists. It steps back over UTF-8
    // continuation bytes (10xxxxxx) so the cut ends before a character's first byte: with "abcd"
    // then the bytes C3 A9 at 4 and 5 and limit 5, text[5] is a continuation byte, kept becomes 4
    // and "abcd" is returned.
    while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    return std::string(text.substr(0, kept));
}

void CLongTexts::Cut(const std::string& key, std::string& value, std::size_t limit) {
    if (value.size() <= limit) {
        return;
    }
    // The braced initializer runs left to right, so the cut is taken from value before value is
    // moved into whole; a second cut at the same key replaces the first.
    SText text{CutText(value, limit), std::move(value)};
    value = text.cut;
    m_texts[key] = std::move(text);
}

const std::string& CLongTexts::ForStore(const std::string& key, const std::string& value) const {
    const auto it = m_texts.find(key);
    // Once the field differs from its cut, the current value is stored instead. The reference
    // points into the map or at value, so it lasts only while neither changes.
    return it != m_texts.end() && it->second.cut == value ? it->second.whole : value;
}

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

std::string CArchiveFields::KeyOf(const char* name) const {
    std::string key;
    for (const std::string& part : m_path) {
        key += part;
        key += '.';
    }
    return key + name;
}

void CArchiveFields::LoadedText(const char* name, const std::string& key, std::string& value) {
    if (CLongTexts* texts = m_archive.LongTexts()) {
        texts->Cut(key, value, StoredTextLimit(name));
    }
}

const std::string& CArchiveFields::TextToStore(const std::string& key,
                                               const std::string& value) const {
    const CLongTexts* texts = m_archive.LongTexts();
    return texts ? texts->ForStore(key, value) : value;
}

void CArchiveFields::String(const char* name, std::string& value) {
    // The key is built only when long texts are attached; otherwise it stays empty and is never
    // used.
    const std::string key = m_archive.LongTexts() ? KeyOf(name) : std::string();
    if (m_archive.IsStoring()) {
        m_archive.WriteString(TextToStore(key, value));
    } else {
        value = m_archive.ReadString();
        LoadedText(name, key, value);
    }
}

void CArchiveFields::StringList(const char* name, std::vector<std::string>& value) {
    const std::string key = m_archive.LongTexts() ? KeyOf(name) : std::string();
    auto entryKey = [&key](std::size_t i) { return key + "[" + std::to_string(i) + "]"; };
    if (m_archive.IsStoring()) {
        if (m_archive.LongTexts() == nullptr) {
            m_archive.WriteStringList(value);
            return;
        }
        // Stores a copy in which each entry still equal to its cut becomes its whole text; the
        // list in memory keeps the cut entries.
        std::vector<std::string> whole;
        whole.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            whole.push_back(TextToStore(entryKey(i), value[i]));
        }
        m_archive.WriteStringList(whole);
    } else {
        m_archive.ReadStringList(value);
        for (std::size_t i = 0; m_archive.LongTexts() && i < value.size(); ++i) {
            // Every entry is cut against the list's own name, so all entries share one limit.
            LoadedText(name, entryKey(i), value[i]);
        }
    }
}

void CArchiveFields::Int32Array(const char* name, std::span<int32_t> values) {
    for (int32_t& v : values) {
        Int32(name, v);
    }
}

void CArchiveFields::StringArray(const char* name, std::span<std::string> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Element i's key becomes "<name>[i].<name>": "<name>[i]" goes on the path and String adds
        // the name again.
        m_path.push_back(std::string(name) + "[" + std::to_string(i) + "]");
        String(name, values[i]);
        m_path.pop_back();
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
        // Not hour-major: each row of the grid is written as one run of int32 values, row after
        // row.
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
    // Bytes kept out of the stream take no room in the file and are left untouched on load.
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

void CArchiveFields::Record(const char* name, CRecord& record) {
    m_path.emplace_back(name);
    record.Fields(*this);
    m_path.pop_back();
}

void CArchiveFields::Table(const char* name, CRecordTable& table) {
    if (m_archive.IsStoring()) {
        m_archive.WriteInt32(static_cast<int32_t>(table.Count()));
        for (std::size_t i = 0; i < table.Count(); ++i) {
            m_path.push_back(std::string(name) + "[" + std::to_string(i) + "]");
            table.At(i).Fields(*this);
            m_path.pop_back();
        }
        return;
    }
    // A load replaces the table's contents; a stored count of zero or less leaves it empty.
    table.Clear();
    const int32_t count = m_archive.ReadInt32();
    // A record is appended only once it has been read whole, so a file cut
    // inside a record keeps the records before it and nothing half-read.
    for (int32_t i = 0; i < count; ++i) {
        // Fields the list does not visit keep the values of the table's default record.
        std::unique_ptr<CRecord> record = table.NewDefault();
        m_path.push_back(std::string(name) + "[" + std::to_string(i) + "]");
        record->Fields(*this);
        m_path.pop_back();
        table.Append(*record);
    }
}
