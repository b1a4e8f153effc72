#pragma once

#include "config/CameraData.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QWidget>

#include <ctime>
#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// A camera's caption drawn by the program's own overlay drawing on a sample
// scene, so that what the user sees is what snapshots and videos will get.
class CCaptionSample : public QWidget {
public:
    CCaptionSample(std::tm now, QWidget* parent);

    // Draws the record's caption anew.
    void Show(const CCameraData& camera);
    const QImage& Picture() const { return m_picture; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::tm m_now;
    QImage m_picture;
};

// "Video/Image Font Settings": the caption's face, size, style, colours and
// background style, with a live sample. Edits a copy of the camera's record;
// ApplyTo() writes the choice back after "OK".
class CFontDialog : public QDialog {
public:
    // Picks a colour starting at the current one; the default opens the
    // full colour chooser.
    using ColorChooser = std::function<QColor(const QColor& current, const QString& title)>;

    CFontDialog(const CCameraData& camera, std::tm now, QWidget* parent);

    // The values of the dialog written into `camera`: face, size, the five
    // style flags, both colours, and the background style when one is
    // selected.
    void ApplyTo(CCameraData& camera) const;
    // The record as the dialog shows it now.
    CCameraData Edited() const;

    void SetColorChooser(ColorChooser chooser) { m_chooser = std::move(chooser); }
    // What "Foreground" and "Background" do.
    void ChooseForeground();
    void ChooseBackground();

    QComboBox* NameBox() const { return m_name; }
    QSpinBox* SizeBox() const { return m_size; }
    QCheckBox* BoldBox() const { return m_bold; }
    QCheckBox* ItalicBox() const { return m_italic; }
    QCheckBox* UnderlineBox() const { return m_underline; }
    QCheckBox* StrikeOutBox() const { return m_strikeOut; }
    QCheckBox* ShadowBox() const { return m_shadow; }
    QComboBox* StyleBox() const { return m_style; }
    const CCaptionSample* Sample() const { return m_sample; }

private:
    void UpdateSample();
    void ShowColours();

    CCameraData m_camera;
    int32_t m_textColor = 0;
    int32_t m_textBkColor = 0;
    ColorChooser m_chooser;
    QComboBox* m_name = nullptr;
    QSpinBox* m_size = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    QCheckBox* m_shadow = nullptr;
    QPushButton* m_foreground = nullptr;
    QPushButton* m_background = nullptr;
    QComboBox* m_style = nullptr;
    CCaptionSample* m_sample = nullptr;
};

// A stored 0x00BBGGRR colour and back.
QColor ColorFromStored(int32_t stored);
int32_t StoredFromColor(const QColor& color);
