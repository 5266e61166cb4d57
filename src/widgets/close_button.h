#pragma once
// The close cross at the top of a dialog, drawn in code.
#include <QAbstractButton>

class CloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CloseButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
