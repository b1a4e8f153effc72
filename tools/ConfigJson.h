#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "config/SysData.h"

// The configuration as JSON: keys are the member names without "m_", in
// stored order; cameras are an array of objects with a nested "alertType".
// Integers and flags are numbers; "settingsTime" is seconds since 1970;
// "alertHours" and "hourTable" are 7 arrays (Sunday first) of 24 hours;
// four-character codes are 4-character strings ("MSVC"); "dmoClsid" is
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; the remote monitor's "key" is
// 256 hex digits. A string whose bytes are not valid UTF-8 is written as
// {"hex": "<two hex digits per byte>"}; that form is accepted for any
// string.
class CConfigJson {
public:
    using Json = nlohmann::ordered_json;

    static Json ToJson(const CSysData& data);

    // Fills data from json: members missing from json keep data's values.
    // On a refused value (unknown key, wrong type, wrong size) returns false
    // with a message naming the key path, and leaves data unchanged.
    static bool FromJson(const Json& json, CSysData& data, std::string& error);
};
