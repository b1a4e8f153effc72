#pragma once

#include "config/CameraData.h"
#include "ui/CameraPage.h"

#include <QWidget>

#include <functional>

class CCaptionSample;
class CCodecDialog;
class CFontDialog;
class CMainDlg;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The camera's "Text" page: what the caption shows and where, the video and
// snapshot sizes, the video compressor, and the pre-event video. The font
// and the compressor are chosen in dialogs of their own; a sample shows the
// caption as pictures will get it.
class CTextPage : public QWidget, public ICameraPage {
public:
    // Runs a dialog the page opened; true when the user confirmed it. The
    // default runs it modally; tests answer it instead.
    using FontDialogRunner = std::function<bool(CFontDialog&)>;
    using CodecDialogRunner = std::function<bool(CCodecDialog&)>;

    CTextPage(CMainDlg& dlg, QWidget* parent);

    QString PageTitle() const override { return "Text"; }
    void Load(const CCameraData& camera) override;
    void Save(CCameraData& camera) const override;

    void SetFontDialogRunner(FontDialogRunner runner) { m_runFont = std::move(runner); }
    void SetCodecDialogRunner(CodecDialogRunner runner) { m_runCodec = std::move(runner); }
    // What "Settings..." and the codec button do.
    void ChooseFont();
    void ChooseCodec();

    const CCaptionSample* Sample() const { return m_sample; }

private:
    void UpdateEnabling();
    void UpdateSample();
    // The fields the page owns, as its controls show them, over `camera`.
    void SaveControls(CCameraData& camera) const;

    CMainDlg& m_dlg;
    // The loaded record with the font and codec choices made since; the
    // dialogs start from it.
    CCameraData m_record;
    FontDialogRunner m_runFont;
    CodecDialogRunner m_runCodec;

    QCheckBox* m_showName = nullptr;
    QCheckBox* m_showDate = nullptr;
    QCheckBox* m_showTime = nullptr;
    QComboBox* m_dateTimePos = nullptr;
    QCheckBox* m_showMessage = nullptr;
    QLineEdit* m_message = nullptr;
    QComboBox* m_messagePos = nullptr;
    QPushButton* m_fontButton = nullptr;
    QComboBox* m_videoSize = nullptr;
    QComboBox* m_snapshotSize = nullptr;
    QLineEdit* m_codec = nullptr;
    QPushButton* m_codecButton = nullptr;
    QSpinBox* m_preEventSeconds = nullptr;
    QCheckBox* m_preEventMotion = nullptr;
    QCheckBox* m_preEventPeriod = nullptr;
    QCheckBox* m_preEventScheduler = nullptr;
    QCheckBox* m_preEventButton = nullptr;
    CCaptionSample* m_sample = nullptr;
};
