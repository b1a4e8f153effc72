#pragma once

#include "forms/CodecChoice.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

// "Select Video Compression Codec": the compressors offered, one row each,
// and the current choice. "OK" does nothing while no row is selected; after
// it, ApplyTo() writes the choice into a camera's record.
class CCodecDialog : public QDialog {
public:
    CCodecDialog(const CCameraData& camera, const std::vector<SCodecInfo>& codecs, QWidget* parent);

    const CCodecChoice& Choice() const { return m_choice; }
    void ApplyTo(CCameraData& camera) const { m_choice.ApplyTo(camera); }

    QTableWidget* List() const { return m_list; }
    QLineEdit* CurrentBox() const { return m_current; }

    void accept() override;

private:
    void Choose(int row);

    CCodecChoice m_choice;
    QTableWidget* m_list = nullptr;
    QLineEdit* m_current = nullptr;
};
