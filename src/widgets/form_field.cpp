#include "widgets/form_field.h"

#include "app/accessible_role.h"
#include "widgets/look.h"

#include <QAbstractButton>

FormFieldWidget::FormFieldWidget(QWidget *parent) : QWidget(parent)
{
    installAccessibleFactories(); // a read-only field says so
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("fieldLabel"));
    QFont f = m_label->font();
    f.setPixelSize(look::labelPixelSize);
    f.setWeight(QFont::Normal);
    m_label->setFont(f);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    m_label->setPalette(pal);
    m_label->hide();
    m_column->addWidget(m_label);

    m_labelGap = new QWidget(this);
    m_labelGap->setFixedHeight(5);
    m_labelGap->hide();
    m_column->addWidget(m_labelGap);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("fieldError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setContentsMargins(12, 4, 0, 0);
    QFont ef = m_errorLabel->font();
    ef.setPixelSize(12);
    m_errorLabel->setFont(ef);
    QPalette epal = m_errorLabel->palette();
    epal.setColor(QPalette::WindowText, look::errorRed);
    m_errorLabel->setPalette(epal);
    m_errorLabel->hide();
    m_column->addWidget(m_errorLabel);
}

QString FormFieldWidget::label() const { return m_label->text(); }

void FormFieldWidget::setLabelText(const QString &label)
{
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
    m_labelGap->setVisible(!label.isEmpty());
}

void FormFieldWidget::setInputWidget(QWidget *input)
{
    m_input = input;
    m_column->insertWidget(2, input);
    m_label->setBuddy(input);
}

bool FormFieldWidget::validate()
{
    const std::optional<QString> message = check();
    showError(message.value_or(QString()));
    return !message.has_value();
}

void FormFieldWidget::showError(const QString &message)
{
    if (message == m_error)
        return;
    m_error = message;
    m_errorLabel->setText(message);
    m_errorLabel->setVisible(!message.isEmpty());
    // Screen readers announce the message with the field.
    if (m_input)
        m_input->setAccessibleDescription(message);
    onErrorChanged();
    Q_EMIT errorChanged(message);
}

namespace form {

namespace {
template <class F> void forEachShownField(QWidget *root, F &&f)
{
    if (!root)
        return;
    const auto fields = root->findChildren<FormFieldWidget *>();
    for (FormFieldWidget *field : fields) {
        if (field->isVisibleTo(root))
            f(field);
    }
}
} // namespace

bool validate(QWidget *root)
{
    bool ok = true;
    forEachShownField(root, [&](FormFieldWidget *field) { ok = field->validate() && ok; });
    return ok;
}

void submitOnEnter(const QList<QLineEdit *> &fields, QAbstractButton *submit)
{
    QList<QPointer<QLineEdit>> chain(fields.begin(), fields.end());
    QPointer<QAbstractButton> button(submit);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // The next field is looked for when Enter comes: parts of a form that are hidden then are passed over.
        QObject::connect(fields[i], &QLineEdit::returnPressed, fields[i], [chain, button, i] {
            for (qsizetype j = i + 1; j < chain.size(); ++j) {
                QLineEdit *next = chain[j];
                if (next && next->isVisible() && next->isEnabled()) {
                    next->setFocus(Qt::TabFocusReason);
                    return;
                }
            }
            if (button && button->isEnabled())
                button->click();
        });
    }
}

void save(QWidget *root)
{
    forEachShownField(root, [](FormFieldWidget *field) { field->save(); });
}

} // namespace form
