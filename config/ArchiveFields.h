#pragma once

#include "config/FieldVisitor.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CArchive;

// The longest text a stored field may hold, in bytes, by the field's name: a
// camera's name 256, the long texts (the mail message, the web page texts)
// 64 KiB, every other text (paths, addresses, users, list entries) 4096.
std::size_t StoredTextLimit(std::string_view field);
// `text` cut to at most `limit` bytes, never inside a UTF-8 character.
std::string CutText(std::string_view text, std::size_t limit);

// Texts of a loaded file longer than their field allows. The program works
// with the cut text (what it shows, logs and serves stays small), and the
// next store writes the whole text back while the field still holds the cut
// one, so a file written by another tool loses nothing.
class CLongTexts {
public:
    // Cuts `value` when it is over `limit`; `key` names the field's place.
    void Cut(const std::string& key, std::string& value, std::size_t limit);
    // The text to store at `key`: the whole one while `value` is its cut.
    const std::string& ForStore(const std::string& key, const std::string& value) const;
    std::size_t Count() const { return m_texts.size(); }
    void Clear() { m_texts.clear(); }

private:
    struct SText {
        std::string cut;
        std::string whole;
    };
    std::map<std::string, SText> m_texts;
};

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
    // The place of the field `name` in the graph ("cameras[2].name"), the key
    // of its long text.
    std::string KeyOf(const char* name) const;
    void LoadedText(const char* name, const std::string& key, std::string& value);
    const std::string& TextToStore(const std::string& key, const std::string& value) const;

    CArchive& m_archive;
    std::vector<std::string> m_path;
};
