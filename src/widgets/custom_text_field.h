#pragma once
// The text field of every form: an optional label above, the field, the validator's message below.
#include "widgets/form_field.h"
#include "widgets/text_input.h"

#include <QIcon>

#include <optional>
#include <vector>

// The options of CustomTextField, named as its callers pass them.
struct CustomTextFieldOptions {
    QString label;                       // above the field; also its accessible name
    QString hintText;                    // inside the empty field; the accessible name without a label
    std::optional<QString> value;        // text to show; wins over initialValue
    std::optional<QString> initialValue; // text to show when value is absent
    QIcon prefixIcon;                    // icon in front; gives the field a grey fill and no outline
    InputType inputType = InputType::text;
    std::vector<InputFormatter> inputFormatters; // shape what the user types
    bool obscureText = false;
    bool readonly = false;
    bool disabled = false;
    std::function<void(const QString &)> onChanged; // every change the user makes
    std::function<void(const QString &)> onSaved;   // when the form is saved
    Validator validator;                            // none: always valid
    std::function<void()> onTap;
};

class CustomTextField : public FormFieldWidget {
    Q_OBJECT
public:
    using Options = CustomTextFieldOptions;

    explicit CustomTextField(Options options = {}, QWidget *parent = nullptr);

    QString text() const;
    QLineEdit *lineEdit() const { return m_edit; }

    // Shows the text as given (a screen showing its record's value again); onChanged is not called.
    void setValue(const QString &value);
    void setInitialValue(const QString &value);
    void setLabel(const QString &label);
    void setHintText(const QString &hint);
    void setPrefixIcon(const QIcon &icon);
    void setInputType(InputType type);
    void setInputFormatters(std::vector<InputFormatter> formatters);
    void setObscureText(bool obscure);
    void setReadonly(bool readonly);
    void setInputDisabled(bool disabled);
    bool isInputDisabled() const;
    void setOnChanged(std::function<void(const QString &)> f) { m_options.onChanged = std::move(f); }
    void setOnSaved(std::function<void(const QString &)> f) { m_options.onSaved = std::move(f); }
    void setValidator(Validator v) { m_options.validator = std::move(v); }
    void setOnTap(std::function<void()> f) { m_options.onTap = std::move(f); }

    void save() override;

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    std::optional<QString> check() const override;
    void onErrorChanged() override;

private:
    void updateAccessibleName();

    Options m_options;
    FieldLineEdit *m_edit;
};
