#pragma once
// The shared button: filled or outlined in the accent blue, at least 300 x 60, radius 10, with a
// bold 30-pixel caption, or a spinner while its action is under way.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>

#include <functional>
#include <optional>

enum class ButtonType { normal, outlined };

// "ButtonType.normal" / "ButtonType.outlined".
QString toString(ButtonType type);

// A caption style; what it leaves out comes from the button's own caption style.
struct TextStyle {
    std::optional<qreal> fontSize; // pixels
    std::optional<QFont::Weight> fontWeight;
    std::optional<QColor> color;
};

// The options of CustomButton, named as its callers pass them.
struct CustomButtonOptions {
    QMargins padding{10, 10, 10, 10}; // between the edge and the caption
    bool isLoading = false;
    std::optional<TextStyle> textStyle;
    int margin = 20; // around the button, outside its edge
    ButtonType buttonType = ButtonType::normal;
};

class CustomButton : public QAbstractButton {
    Q_OBJECT
public:
    using Options = CustomButtonOptions;

    CustomButton(const QString &text, std::function<void()> onTap, Options options = {},
                 QWidget *parent = nullptr);

    // While loading, the spinner stands in for the caption and taps are ignored, so an action
    // under way cannot be started a second time.
    void setLoading(bool loading);
    bool isLoading() const { return m_options.isLoading; }

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setPadding(const QMargins &padding);
    QMargins padding() const { return m_options.padding; }
    void setMargin(int margin);
    int margin() const { return m_options.margin; }
    void setButtonType(ButtonType type);
    ButtonType buttonType() const { return m_options.buttonType; }
    void setTextStyle(std::optional<TextStyle> style);

    // The button's own area, inside the margin.
    QRect buttonRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A tap that reached the action (never while loading).
    void tapped();

protected:
    // The continue button's look: a fill of its own.
    CustomButton(const QString &text, std::function<void()> onTap, Options options, QColor fill,
                 QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void handleClick();
    void updateSpinnerTimer();
    QFont captionFont() const;
    QColor captionColor() const;

    Options m_options;
    std::function<void()> m_onTap;
    QColor m_fill;
    int m_spinnerTimer = 0;
    int m_spinnerStep = 0;
    bool m_hover = false;
};
