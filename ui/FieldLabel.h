#pragma once

#include <QString>

class QFormLayout;
class QLabel;
class QLayout;
class QWidget;

// A label that names its field: its mnemonic moves the focus to the field,
// and its text (without "&" and a closing ":") becomes the field's
// accessible name (unless it has one), so a screen reader says what the
// eye reads.
QLabel* FieldLabel(const QString& text, QWidget* field);

// The same label and its field as a row of a form; `row` (a layout holding
// the field and its companions) takes the field's place when given.
void AddFieldRow(QFormLayout* form, const QString& text, QWidget* field, QLayout* row = nullptr);
