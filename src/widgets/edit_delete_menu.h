#pragma once
// The menu of a list entry that can be edited or deleted: an alert that grows in over 200 ms, a close icon in
// its corner, the rows "Edit" and "Delete" and no buttons; the icon or a tap outside closes it. While one
// row's action is under way (its PIN check, its form), taps on either row are ignored.
#include "widgets/dialog_frame.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Navigator;
class QAbstractButton;

class EditDeleteMenu : public DialogFrame {
    Q_OBJECT
public:
    using Action = std::function<void(QPointer<EditDeleteMenu>)>;

    // `name` is the object name; the rows and the icon are named name + "Edit", "Delete" and "Close".
    EditDeleteMenu(const QString &accessibleName, const QString &name, Action edit, Action remove,
                   QWidget *parent = nullptr);

    QAbstractButton *closeButton() const { return m_close; }
    QAbstractButton *editEntry() const { return m_edit; }
    QAbstractButton *deleteEntry() const { return m_delete; }

    // Shows the menu above the navigator's routes; completes when it closes.
    [[nodiscard]] static QCoro::Task<> open(Navigator *navigator, std::unique_ptr<EditDeleteMenu> menu);
    // The PIN guard in front of a row. Refused, the rows take taps again; false too when the menu has gone.
    [[nodiscard]] static QCoro::Task<bool> allowed(QPointer<EditDeleteMenu> menu);
    // Closes the menu when it is still the top-most route.
    static void closeMenu(const QPointer<EditDeleteMenu> &menu);

private:
    QAbstractButton *row(const QString &text, const QString &name);
    void run(const Action &action);

    QAbstractButton *m_close;
    QAbstractButton *m_edit;
    QAbstractButton *m_delete;
    bool m_busy = false;
};
