#pragma once
// What the list cards share: the white rounded face with its shadow, the three-dots button in a card's corner
// and the small pop-up menu it opens.
#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>

// The card's face inside `inset` of its edges: white (or a faint blue when highlighted), corner radius 10,
// a soft shadow for its elevation.
void paintCardFace(QWidget *card, bool highlighted, int inset);

// The name of a card's menu button, after the card it belongs to: "Actions for Shop rent".
QString cardActionsName(const QString &cardName);

// The card menu's button: three vertical dots.
// A button with a pop-up as a screen reader meets it: a menu button whose open pop-up (a window of its own,
// which the application's accessible tree leaves out) is its child; pressing it opens the pop-up.
class PopupButtonAccessible : public QAccessibleWidget {
public:
    PopupButtonAccessible(QWidget *button, std::function<QWidget *()> openPopup);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &name) override;

protected:
    QWidget *openPopup() const { return m_openPopup(); }

private:
    std::function<QWidget *()> m_openPopup;
};

class DotsButton : public QAbstractButton {
public:
    DotsButton(const QString &accessibleName, const QString &toolTip, QWidget *parent);

    // The menu it has open, if any.
    QWidget *openPopup() const { return m_popup && m_popup->isVisible() ? m_popup.data() : nullptr; }
    void setPopup(QWidget *popup) { m_popup = popup; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<QWidget> m_popup;
};

// A pop-up list of entries below its button, closing on a choice or a click outside. The entries are named
// "menu:<title>"; "Delete" shows in red. `chosen` gets the index of the entry in `titles`. Screen readers
// find it under its button, named as the button is, while it is open.
class CardMenu : public QFrame {
public:
    CardMenu(QWidget *anchor, const QStringList &titles, std::function<void(int)> chosen);

    // Opens one under `button`, its right edge at the button's.
    static CardMenu *popUp(QWidget *button, const QStringList &titles, std::function<void(int)> chosen);
};
