/*
 * Makes a buddy label for a field and, unless the field already has an accessible name, derives
 * one from the label text: "&Date:" becomes "Date". AddFieldRow adds that label with the field, or
 * with the given row layout, to a form.
 */
#include "ui/FieldLabel.h"

#include <QFormLayout>
#include <QLabel>
#include <QWidget>

QLabel* FieldLabel(const QString& text, QWidget* field) {
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    if (!field->accessibleName().isEmpty()) {
        return label; // a name given on purpose stays
    }
    QString name = text;
    name.remove('&');
    if (name.endsWith(':')) {
        name.chop(1);
    }
    field->setAccessibleName(name.trimmed());
    return label;
}

void AddFieldRow(QFormLayout* form, const QString& text, QWidget* field, QLayout* row) {
    QLabel* label = FieldLabel(text, field);
    if (row != nullptr) {
        form->addRow(label, row);
    } else {
        form->addRow(label, field);
    }
}
