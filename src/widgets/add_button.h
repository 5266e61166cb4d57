#pragma once
// The floating add button of the list screens: a white plus on a green circle, 56 across.
#include <QAbstractButton>

class FloatingAddButton : public QAbstractButton {
public:
    static constexpr int size = 56;
    static constexpr int inset = 16; // from the lower right corner of the area it floats over

    FloatingAddButton(const QString &accessibleName, QWidget *parent);

    // Moves it to the lower right corner of its parent, above the parent's other children.
    void place();

protected:
    void paintEvent(QPaintEvent *) override;
};
