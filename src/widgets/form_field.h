#pragma once
// Validated form fields and the form operations that screens call.
//
// A validator looks at a field's text and answers a message when the text is refused, or no value
// when it is fine:
//
//     Validator minThree = [](const QString &t) -> std::optional<QString> {
//         if (t.size() < 3) return QStringLiteral("Minimum 3 character");
//         return std::nullopt;
//     };
//
// A field without a validator is always valid. `validate()` runs the validator and shows its
// message under the field (red outline and text) until the next `validate()`; `save()` hands the
// field's value to its onSaved callback.
//
// A form is any widget holding fields: `form::validate(root)` validates every field under it that
// is shown (hidden parts of a form are not checked) and answers whether all passed, and
// `form::save(root)` saves them. A screen's save button does `form::save(page); if
// (form::validate(page)) ...` or the other way round, as its flow says.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

using Validator = std::function<std::optional<QString>(const QString &)>;

class FormFieldWidget : public QWidget {
    Q_OBJECT
public:
    // Runs the validator, shows or clears its message; true when the field is valid.
    bool validate();
    // Hands the value to the field's onSaved callback.
    virtual void save() = 0;

    // The message shown under the field, "" while none is shown.
    QString errorText() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }

    // The label above the field ("" for none).
    QString label() const;

Q_SIGNALS:
    void errorChanged(const QString &message);

protected:
    explicit FormFieldWidget(QWidget *parent = nullptr);

    // The validator's answer for the current value.
    virtual std::optional<QString> check() const = 0;
    // Called after the shown message changed, so the field can restyle its outline.
    virtual void onErrorChanged() {}

    void setLabelText(const QString &label);
    void setInputWidget(QWidget *input);
    QWidget *inputWidget() const { return m_input; }

private:
    void showError(const QString &message);

    QVBoxLayout *m_column;
    QLabel *m_label;
    QWidget *m_labelGap;
    QWidget *m_input = nullptr;
    QLabel *m_errorLabel;
    QString m_error;
};

class QAbstractButton;

namespace form {

// Validates every shown field under root, all of them so that each shows its own message;
// true when all are valid.
bool validate(QWidget *root);
// Saves every shown field under root.
void save(QWidget *root);
// Enter in a field moves on to the next one shown; in the last, it presses `submit` as a click would.
void submitOnEnter(const QList<QLineEdit *> &fields, QAbstractButton *submit);

} // namespace form
