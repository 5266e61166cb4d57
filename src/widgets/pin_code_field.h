#pragma once
// The PIN entry: six cells that show each typed digit as "*". Only the digits 0 to 9 go in, at most six,
// whatever the keyboard or the clipboard offers ("-12345" or "1 2" are refused whole).
#include <QLineEdit>
#include <QPointer>

class TextController;

class PinCodeField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int cells = 6;

    explicit PinCodeField(QWidget *parent = nullptr);

    // Keeps the field and a screen's controller in step, both ways.
    void bind(TextController *controller);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPointer<TextController> m_controller;
};

// A PIN field as a form row: an optional label above, the field, and "Invalid pin" below while the field
// holds fewer than six digits once the user has typed in it.
class PinFormField : public QWidget {
    Q_OBJECT
public:
    explicit PinFormField(const QString &label, QWidget *parent = nullptr);

    PinCodeField *field() const { return m_field; }
    QString text() const;
    // The message under the field, "" while none shows.
    QString errorText() const;

private:
    void updateError();

    PinCodeField *m_field;
    class QLabel *m_error;
    bool m_touched = false;
};
