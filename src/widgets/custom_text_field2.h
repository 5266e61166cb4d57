#pragma once
// The text field bound to a text controller that its screen owns: the text survives the field.
#include "widgets/form_field.h"
#include "widgets/text_input.h"

#include <QIcon>
#include <QPointer>

// The options of CustomTextField2, named as its callers pass them.
struct CustomTextField2Options {
    QString hintText;
    InputType inputType = InputType::text;
    QString label;
    std::function<void(const QString &)> onsubmitted; // the user pressed Enter in the field
    QIcon prefixIcon;
    bool readonly = false;
    Validator validator; // none: always valid
};

class CustomTextField2 : public FormFieldWidget {
    Q_OBJECT
public:
    using Options = CustomTextField2Options;

    // `controller` belongs to the caller; without one (or once it is gone) the field keeps its
    // text in a controller of its own.
    CustomTextField2(TextController *controller, std::function<void(const QString &)> onChanged,
                     Options options = {}, QWidget *parent = nullptr);
    ~CustomTextField2() override;

    TextController *controller() const { return m_controller; }
    QString text() const;
    QLineEdit *lineEdit() const { return m_edit; }

    void setLabel(const QString &label);
    void setHintText(const QString &hint);
    void setPrefixIcon(const QIcon &icon);
    void setReadonly(bool readonly);
    void setValidator(Validator v) { m_options.validator = std::move(v); }
    void setOnChanged(std::function<void(const QString &)> f) { m_onChanged = std::move(f); }
    void setOnSubmitted(std::function<void(const QString &)> f) { m_options.onsubmitted = std::move(f); }

    void save() override {} // the controller holds the text; saving does nothing

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    std::optional<QString> check() const override;
    void onErrorChanged() override;

private:
    void bind(TextController *controller);
    void updateAccessibleName();

    QPointer<TextController> m_controller;
    std::function<void(const QString &)> m_onChanged;
    Options m_options;
    FieldLineEdit *m_edit;
};
