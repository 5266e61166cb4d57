#pragma once
// A full-width row that acts as one button: an optional round avatar, a caption, and a forward arrow at the end.
#include <QAbstractButton>
#include <QFont>
#include <QIcon>

class ArrowRow : public QAbstractButton {
public:
    struct Look {
        int height = 56;
        int pixelSize = 17;
        QFont::Weight weight = QFont::Bold;
        QIcon avatar; // drawn white on a grey circle when given
    };

    ArrowRow(const QString &caption, const QString &objectName, Look look, QWidget *parent);

    QSize sizeHint() const override { return {400, m_look.height}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
