#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class CArchive;
class CFieldVisitor;

// A configuration record. Fields() names every stored field once, in stored
// order; the same list serves loading, storing and any other conversion, so
// the directions cannot drift apart.
class CRecord {
public:
    virtual ~CRecord() = default;

    virtual void Fields(CFieldVisitor& visitor) = 0;

    // Writes or reads the fields in place (no class name, schema or length),
    // as the archive's direction says. Archive errors propagate.
    void Serialize(CArchive& archive);

    bool operator==(const CRecord&) const = default;

protected:
    CRecord() = default;
    CRecord(const CRecord&) = default;
    CRecord& operator=(const CRecord&) = default;
};

// A growable table of records seen through the visitor: loading builds each
// element from a default record and appends it only once it is complete.
class CRecordTable {
public:
    virtual ~CRecordTable() = default;
    virtual std::size_t Count() const = 0;
    virtual CRecord& At(std::size_t index) = 0;
    virtual void Clear() = 0;
    virtual std::unique_ptr<CRecord> NewDefault() const = 0;
    virtual void Append(CRecord& record) = 0;
};

template <class T> class CRecordVector : public CRecordTable {
public:
    explicit CRecordVector(std::vector<T>& items) : m_items(items) {}
    std::size_t Count() const override { return m_items.size(); }
    CRecord& At(std::size_t index) override { return m_items.at(index); }
    void Clear() override { m_items.clear(); }
    std::unique_ptr<CRecord> NewDefault() const override { return std::make_unique<T>(); }
    void Append(CRecord& record) override { m_items.push_back(std::move(static_cast<T&>(record))); }

private:
    std::vector<T>& m_items;
};
