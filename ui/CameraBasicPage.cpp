/*
 * Builds the "Basic" page of a camera's settings and copies it to and from the camera. Load shows
 * only the rows for the camera's kind: the device row for a webcam, and the URL, port, user and
 * password rows for a network camera. Save writes the network fields only for a network camera.
 * The orientation combo box stores view-type values as item data. A loaded view type that is not
 * among them is remembered, so saving without choosing an orientation leaves it unchanged.
 */
#include "ui/CameraBasicPage.h"
#include "ui/FieldLabel.h"

#include "config/CameraData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {} // namespace

const std::vector<std::pair<QString, int>>& CCameraBasicPage::Orientations() {
    // Pairs of label and view-type value; the combo box keeps the value as item data and Save
    // reads it back from there.
    static const std::vector<std::pair<QString, int>> kOrientations = {
        {"Normal", 0}, {"Upside Down", 1}, {"Mirror (Leftside right)", 2}, {"TopDown Mirror", 6}};
    return kOrientations;
}

CCameraBasicPage::CCameraBasicPage(QWidget* parent) : QWidget(parent) {
    setObjectName("basicPage");
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_name = new QLineEdit(this);
    m_name->setObjectName("name");
    AddFieldRow(form, "&Name:", m_name);
    // A label, not an editor: the type is shown and can be selected but never saved.
    m_type = new QLabel(this);
    m_type->setObjectName("type");
    m_type->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    AddFieldRow(form, "Camera type:", m_type);

    m_device = new QLineEdit(this);
    m_device->setObjectName("device");
    // The device is only shown; Save never writes it.
    m_device->setReadOnly(true);
    AddFieldRow(form, "De&vice:", m_device);
    m_url = new QLineEdit(this);
    m_url->setObjectName("url");
    m_url->setPlaceholderText("http://192.168.1.20:8080/snapshot.jpg");
    AddFieldRow(form, "&URL:", m_url);
    m_port = new QSpinBox(this);
    m_port->setObjectName("port");
    // 0 is not in range, so a stored port of 0 is shown and then saved as 1.
    m_port->setRange(1, 65535);
    AddFieldRow(form, "&Port:", m_port);
    m_user = new QLineEdit(this);
    m_user->setObjectName("user");
    AddFieldRow(form, "U&ser name:", m_user);
    m_password = new QLineEdit(this);
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);
    AddFieldRow(form, "Pass&word:", m_password);

    m_enabled = new QCheckBox("Show and watch this camera", this);
    m_enabled->setObjectName("enabled");
    AddFieldRow(form, "Vie&w:", m_enabled);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName("orientation");
    for (const auto& [label, value] : Orientations()) {
        m_orientation->addItem(label, value);
    }
    AddFieldRow(form, "&Orientation:", m_orientation);
    m_created = new QLabel(this);
    m_created->setObjectName("createdTime");
    AddFieldRow(form, "Created Time:", m_created);
}

void CCameraBasicPage::Load(const CCameraData& camera) {
    m_name->setText(QString::fromStdString(camera.m_name));
    m_type->setText(QString::fromStdString(camera.m_type));
    m_device->setText(QString::fromStdString(camera.m_deviceDisplayName));
    m_url->setText(QString::fromStdString(camera.m_ipUrl));
    m_port->setValue(camera.m_ipPort);
    m_user->setText(QString::fromStdString(camera.m_ipUser));
    m_password->setText(QString::fromStdString(camera.m_ipPassword));
    m_enabled->setChecked(camera.m_enabled == 1);
    m_loadedViewType = camera.m_viewType;
    // findData gives -1 for a view type not in the list, which leaves the combo box with no
    // current item.
    m_orientation->setCurrentIndex(m_orientation->findData(camera.m_viewType));
    m_created->setText(QString::fromStdString(camera.m_createdTime));

    // A webcam is reached through its device, a network camera through its
    // address and login; the other camera kind's rows are hidden.
    const bool network = camera.IsNetworkCamera();
    // The layout is the QFormLayout made in the constructor, which setRowVisible needs.
    auto* form = static_cast<QFormLayout*>(layout());
    form->setRowVisible(m_device, !network);
    for (QWidget* field : {static_cast<QWidget*>(m_url), static_cast<QWidget*>(m_port),
                           static_cast<QWidget*>(m_user), static_cast<QWidget*>(m_password)}) {
        form->setRowVisible(field, network);
    }
}

void CCameraBasicPage::Save(CCameraData& camera) const {
    camera.m_name = m_name->text().toStdString();
    // The target camera decides which fields are written, so the hidden network rows of a webcam
    // are never saved. The URL is trimmed; the name, user and password are not.
    if (camera.IsNetworkCamera()) {
        camera.m_ipUrl = m_url->text().trimmed().toStdString();
        camera.m_ipPort = m_port->value();
        camera.m_ipUser = m_user->text().toStdString();
        camera.m_ipPassword = m_password->text().toStdString();
    }
    camera.m_enabled = m_enabled->isChecked() ? 1 : 0;
    // With no current item, because the loaded type was not offered and nothing was chosen since,
    // the loaded view type is written back.
    camera.m_viewType = m_orientation->currentIndex() >= 0 ? m_orientation->currentData().toInt()
                                                           : m_loadedViewType;
}
