#pragma once
// Accessible roles for our own drawn widgets (dialog cards, snack bars, check marks), which Qt would otherwise
// report as plain clients.
#include <QAccessible>

class QWidget;

// Gives the widget the role; call before anything asks for its accessible interface (in its constructor).
void setAccessibleRole(QWidget *widget, QAccessible::Role role);
// Makes the widget report itself checkable, checked or not.
void setAccessibleChecked(QWidget *widget, bool checked);
