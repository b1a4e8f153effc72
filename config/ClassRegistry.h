#pragma once

#include <memory>
#include <string_view>

#include "config/Record.h"

// The serialisable configuration classes, registered by class name with
// their schema number and creatable by name. The stored file itself never
// holds class names or schemas.
struct SClassInfo {
    std::string_view m_name;
    int m_schema;
    std::unique_ptr<CRecord> (*m_create)();
};

class CClassRegistry {
public:
    // nullptr when no class of that name is registered.
    static const SClassInfo* Find(std::string_view name);
    // A default-constructed record, or nullptr for an unknown name.
    static std::unique_ptr<CRecord> Create(std::string_view name);
};
