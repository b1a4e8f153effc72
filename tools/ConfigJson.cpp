/*
 * Converts the whole CSysData to ordered JSON and back by running the field writer or reader
 * visitor over it.
 */
#include "tools/ConfigJson.h"

#include "tools/JsonFieldReader.h"
#include "tools/JsonFieldWriter.h"

CConfigJson::Json CConfigJson::ToJson(const CSysData& data) {
    CSysData copy = data;
    return CJsonFieldWriter::ToObject(copy);
}

bool CConfigJson::FromJson(const Json& json, CSysData& data, std::string& error) {
    // Filling a copy keeps data unchanged when the reader throws partway through.
    CSysData filled = data;
    try {
        CJsonFieldReader::Fill(json, "", filled);
    } catch (const CJsonFieldError& e) {
        error = e.what();
        return false;
    }
    data = std::move(filled);
    return true;
}
