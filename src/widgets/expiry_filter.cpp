#include "widgets/expiry_filter.h"

#include "app/navigator.h"
#include "services/detach.h"
#include "widgets/custom_button.h"
#include "widgets/custom_text_field.h"
#include "widgets/dialog_frame.h"
#include "widgets/look.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const char *filterDialogName = "filterDialog";
const char *expiryDialogName = "expiryDaysDialog";

// The "Expiry" row: its caption and a forward arrow.
class ArrowRow : public QAbstractButton {
public:
    ArrowRow(const QString &caption, QWidget *parent) : QAbstractButton(parent)
    {
        setText(caption);
        setObjectName(QStringLiteral("row:") + caption);
        setAccessibleName(caption);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(52);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse() || hasFocus())
            p.fillRect(rect(), look::ink(isDown() ? 0x1F : 0x0A));
        QFont f = font();
        f.setPixelSize(17);
        f.setWeight(QFont::Medium);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(rect().adjusted(16, 0, -48, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        p.setPen(QPen(look::ink(0x8A), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(width() - 24, height() / 2.0);
        p.drawLine(c + QPointF(-4, -7), c + QPointF(3, 0));
        p.drawLine(c + QPointF(3, 0), c + QPointF(-4, 7));
    }
};

// The two dialogs' frame: the title, a close icon that closes only this dialog, and the body at a fixed height.
std::unique_ptr<DialogFrame> filterFrame(const char *name, const QString &title, QWidget *body,
                                         int bodyHeight)
{
    auto frame = std::make_unique<DialogFrame>(QString::fromLatin1(name), title,
                                               DialogFrame::Look{.margins = QMargins(8, 12, 8, 12),
                                                                 .spacing = 8,
                                                                 .titlePixelSize = 20,
                                                                 .titleWeight = QFont::Bold,
                                                                 .titleIndent = 16,
                                                                 .minimumWidth = 360});
    frame->addCloseButton();
    body->setFixedHeight(bodyHeight);
    frame->content()->addWidget(body);
    return frame;
}

[[nodiscard]] QCoro::Task<> showExpiryDialog(QPointer<Navigator> navigator,
                                             std::function<void(int)> onDaysChosen)
{
    if (!navigator)
        co_return;
    auto *content = new ExpiryFilterContent(std::move(onDaysChosen));
    auto frame = filterFrame(expiryDialogName, QStringLiteral("Select Expiry days"), content, 350);
    auto shown = navigator->showDialog(std::move(frame), false);
    co_await std::move(shown);
}

} // namespace

// --- choice of days ----------------------------------------------------------------------------------------

ExpiryFilterContent::ExpiryFilterContent(std::function<void(int)> onDaysChosen, QWidget *parent)
    : QWidget(parent), m_onDaysChosen(std::move(onDaysChosen))
{
    setObjectName(QStringLiteral("expiryFilterContent"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(2);
    auto *group = new QButtonGroup(this);
    for (int days : choices) {
        auto *radio = new QRadioButton(QString::number(days), this);
        radio->setObjectName(QStringLiteral("days:") + QString::number(days));
        QFont f = radio->font();
        f.setPixelSize(16);
        radio->setFont(f);
        radio->setMinimumHeight(34);
        radio->setStyleSheet(QStringLiteral("QRadioButton { spacing: 12px; }"
                                            "QRadioButton::indicator { width: 20px; height: 20px; }"));
        radio->setCursor(Qt::PointingHandCursor);
        radio->setChecked(days == m_days);
        group->addButton(radio);
        connect(radio, &QRadioButton::clicked, this, [this, days] { choose(days); });
        column->addWidget(radio);
    }
    column->addSpacing(6);
    m_custom = new CustomTextField({.hintText = QStringLiteral("Custom Expiry"),
                                    .inputType = InputType::number,
                                    .onChanged =
                                        [this](const QString &text) {
                                            // A whole number of days; anything else (an emptied field too) leaves the choice as it is.
                                            static const QRegularExpression whole(
                                                QStringLiteral("^[0-9]{1,5}$"));
                                            if (whole.match(text).hasMatch())
                                                m_days = text.toInt();
                                        }},
                                   this);
    m_custom->setObjectName(QStringLiteral("customExpiry"));
    restrictToNumber(m_custom->lineEdit(), NumberKeys{.point = false});
    column->addWidget(m_custom);
    auto *submit = new CustomButton(
        QStringLiteral("Submit"),
        [this] {
            if (m_onDaysChosen)
                m_onDaysChosen(m_days);
        },
        {.margin = 8}, this);
    submit->setObjectName(QStringLiteral("expirySubmit"));
    m_submit = submit;
    column->addWidget(submit, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QRadioButton *ExpiryFilterContent::choice(int days) const
{
    return findChild<QRadioButton *>(QStringLiteral("days:") + QString::number(days));
}

void ExpiryFilterContent::choose(int days)
{
    m_days = days;
    if (QRadioButton *radio = choice(days))
        radio->setChecked(true);
}

// --- the two dialogs -------------------------------------------------------------------------------------------

namespace expiryFilter {

QCoro::Task<> showFilterDialog(QPointer<Navigator> navigator, std::function<void(int)> onDaysChosen)
{
    if (!navigator)
        co_return;
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *expiry = new ArrowRow(QStringLiteral("Expiry"), body);
    rows->addWidget(expiry);
    rows->addStretch(1);
    QObject::connect(expiry, &QAbstractButton::clicked, expiry, [navigator, onDaysChosen] {
        detach(showExpiryDialog(navigator, onDaysChosen), "showing the expiry days");
    });
    auto frame = filterFrame(filterDialogName, QStringLiteral("Filter"), body, 150);
    auto shown = navigator->showDialog(std::move(frame), false);
    co_await std::move(shown);
}

void closeDialogs(Navigator *navigator)
{
    if (!navigator)
        return;
    for (const char *name : {expiryDialogName, filterDialogName}) {
        QWidget *top = navigator->top();
        if (top && top->objectName() == QLatin1String(name))
            navigator->pop();
    }
}

} // namespace expiryFilter
