#pragma once

#include "config/ClassId.h"
#include "media/Codec.h"

#include <string>
#include <vector>

class CCameraData;

// The state of the codec selection dialog, without the dialog: the rows
// offered, the selected row, the current name and the media-object choice
// a camera record may carry. The GUI shows it and forwards the clicks.
class CCodecChoice {
public:
    // Opening from a camera's settings: the current name is the camera's
    // codec name, the media-object choice its encoder class when it names
    // one; the row whose description equals the name exactly (the first of
    // equals) is selected, which replaces a media-object choice.
    void Open(const CCameraData& camera, const std::vector<SCodecInfo>& codecs);

    const std::vector<SCodecInfo>& Rows() const { return m_rows; }
    int SelectedRow() const { return m_selected; }
    const std::string& CurrentName() const { return m_currentName; }
    bool IsDmo() const { return m_isDmo; }
    const SClassId& DmoClassId() const { return m_dmoClassId; }

    // A click on a row: its description becomes the current name.
    void Choose(int row);
    // "OK": false, and the dialog stays open, while no row is selected.
    bool Confirm();
    // The result of "OK" written into the camera's record.
    void ApplyTo(CCameraData& camera) const;

private:
    std::vector<SCodecInfo> m_rows;
    int m_selected = -1;
    std::string m_currentName;
    bool m_isDmo = false;
    SClassId m_dmoClassId;
    // Media-object encoders are not offered as rows: always 0.
    int m_dmoRowCount = 0;
};
