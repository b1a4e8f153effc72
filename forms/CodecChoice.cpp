/*
 * Holds the codec dialog's state: Open seeds it from a camera record, Choose and Confirm follow
 * the user's row, and ApplyTo writes the codec name and media-object class back into a record.
 */
#include "forms/CodecChoice.h"

#include "config/CameraData.h"

namespace {

// A class id counts as set when any of its first three parts is nonzero.
bool NamesAClass(const SClassId& id) {
    return id.m_data1 != 0 || id.m_data2 != 0 || id.m_data3 != 0;
}

} // namespace

void CCodecChoice::Open(const CCameraData& camera, const std::vector<SCodecInfo>& codecs) {
    m_rows = codecs;
    m_selected = -1;
    m_currentName = camera.m_codecName;
    m_isDmo = false;
    m_dmoClassId = {};
    if (camera.m_isDmo == 1 && NamesAClass(camera.m_dmoClsid)) {
        m_isDmo = true;
        m_dmoClassId = camera.m_dmoClsid;
    }
    if (m_currentName.empty())
        return;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].name == m_currentName) {
            m_selected = static_cast<int>(row);
            // A matching row turns the choice into a plain codec, though m_dmoClassId keeps the
            // camera's class until ApplyTo clears it.
            m_isDmo = false;
            break;
        }
    }
}

void CCodecChoice::Choose(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    m_selected = row;
    m_currentName = m_rows[row].name;
    // With m_dmoRowCount at 0 no row counts as a media object, so every click clears the class id.
    m_isDmo = row < m_dmoRowCount;
    if (!m_isDmo)
        m_dmoClassId = {};
}

bool CCodecChoice::Confirm() {
    if (m_selected < 0)
        return false;
    m_currentName = m_rows[m_selected].name;
    return true;
}

void CCodecChoice::ApplyTo(CCameraData& camera) const {
    camera.m_codecName = m_currentName;
    if (m_isDmo) {
        camera.m_dmoClsid = m_dmoClassId;
        camera.m_isDmo = 1;
    } else {
        camera.m_dmoClsid = {};
        camera.m_isDmo = 0;
    }
}
