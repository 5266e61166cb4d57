#include "app/accessible_role.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *roleProperty = "vantrelAccessibleRole";
constexpr const char *checkedProperty = "vantrelAccessibleChecked";
constexpr const char *namedComboProperty = "vantrelNamedCombo";

class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant checked = widget()->property(checkedProperty);
        if (checked.isValid()) {
            s.checkable = true;
            s.checked = checked.toBool();
        }
        return s;
    }
};

// A drop-down named by what it chooses, its choice as its value, its list as its child.
class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &name) override
    {
        if (!box()->isEnabled())
            return;
        if (name == showMenuAction() || name == pressAction())
            box()->showPopup();
    }
};

// A button that stays pressed (switch, check box, radio button, tile). Qt's own toggle action flips the
// check mark without the click that the screen's code listens to; here every action is that click.
class CheckableAccessible : public QAccessibleWidget {
public:
    explicit CheckableAccessible(QAbstractButton *button)
        : QAccessibleWidget(button, qobject_cast<QRadioButton *>(button) ? QAccessible::RadioButton
                                                                         : QAccessible::CheckBox)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text().remove(u'&');
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }

    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
    void doAction(const QString &name) override
    {
        if (button()->isEnabled() && (name == toggleAction() || name == pressAction()))
            button()->click();
    }
};

// A field that shows a text the user cannot change: read-only and not editable (Qt reports it editable).
class ReadOnlyFieldAccessible : public QAccessibleWidget {
public:
    explicit ReadOnlyFieldAccessible(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : QString();
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = edit()->placeholderText();
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.selectable = true;
        return s;
    }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(roleProperty);
    if (role.isValid())
        return new RoleAccessible(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
    if (object->property(namedComboProperty).toBool())
        if (auto *box = qobject_cast<QComboBox *>(object))
            return new NamedComboAccessible(box);
    if (auto *button = qobject_cast<QAbstractButton *>(object); button && button->isCheckable())
        return new CheckableAccessible(button);
    if (auto *edit = qobject_cast<QLineEdit *>(object); edit && edit->isReadOnly())
        return new ReadOnlyFieldAccessible(edit);
    return nullptr;
}

} // namespace

void installAccessibleFactories()
{
    // Installed after the application's own (the last installed is asked first), and once.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

namespace {

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installAccessibleFactories();
    widget->setProperty(roleProperty, int(role));
}

void setAccessibleComboName(QComboBox *box, const QString &name)
{
    installAccessibleFactories();
    box->setProperty(namedComboProperty, true);
    box->setAccessibleName(name);
}

void setAccessibleChecked(QWidget *widget, bool checked)
{
    const bool changed = widget->property(checkedProperty) != QVariant(checked);
    widget->setProperty(checkedProperty, checked);
    if (changed && QAccessible::isActive()) {
        QAccessible::State s;
        s.checked = true;
        QAccessibleStateChangeEvent event(widget, s);
        QAccessible::updateAccessibility(&event);
    }
}
