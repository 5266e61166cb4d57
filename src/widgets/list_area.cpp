/*
 * Shows one of four pages in a stack: a centred spinner, a failure column with message, detail and
 * Retry, an optional empty view, or the caller's list. The show methods only switch the current
 * page, and the screen calls them as its load proceeds. A Retry press is forwarded as
 * retryRequested. The area starts on the progress page.
 */
#include "widgets/list_area.h"

#include "widgets/look.h"
#include "widgets/spinner.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ListArea::ListArea(const QString &name, QWidget *list, QWidget *parent) : QStackedWidget(parent), m_list(list)
{
    setObjectName(name + QStringLiteral("Area"));
    m_progress = new QWidget(this);
    m_progress->setObjectName(name + QStringLiteral("Progress"));
    auto *centre = new QVBoxLayout(m_progress);
    centre->addWidget(new CircularSpinner(look::accent, 4, m_progress), 0, Qt::AlignCenter);
    addWidget(m_progress);

    m_failure = new QWidget(this);
    m_failure->setObjectName(name + QStringLiteral("Failure"));
    auto *column = new QVBoxLayout(m_failure);
    column->addStretch(1);
    m_message = look::textLabel(QString(), 18, QFont::DemiBold, m_failure);
    m_message->setObjectName(name + QStringLiteral("FailureMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // The message is coloured red through a style sheet on this label alone.
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(look::errorRed.name()));
    column->addWidget(m_message);
    m_detail = look::textLabel(QString(), look::fieldPixelSize, QFont::Normal, m_failure);
    m_detail->setObjectName(name + QStringLiteral("FailureDetail"));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    column->addWidget(m_detail);
    m_retry = new QPushButton(QStringLiteral("Retry"), m_failure);
    m_retry->setObjectName(name + QStringLiteral("Retry"));
    m_retry->setAccessibleName(m_retry->text());
    column->addWidget(m_retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    // The click is forwarded straight to retryRequested; nothing else happens here on a press.
    connect(m_retry, &QPushButton::clicked, this, &ListArea::retryRequested);
    addWidget(m_failure);

    addWidget(m_list);
    setCurrentWidget(m_progress);
}

void ListArea::showProgress() { setCurrentWidget(m_progress); }

void ListArea::showFailure(const QString &message, const QString &detail)
{
    m_message->setText(message);
    m_detail->setText(detail);
    // The detail is hidden when empty or when it repeats the message, so the same text never shows
    // twice.
    m_detail->setVisible(!detail.isEmpty() && detail != message);
    setCurrentWidget(m_failure);
}

void ListArea::setEmptyView(QWidget *empty)
{
    m_empty = empty;
    addWidget(m_empty);
}

// Without an empty view, an empty result falls back to showing the list.
void ListArea::showEmpty() { setCurrentWidget(m_empty ? m_empty : m_list); }

void ListArea::showList() { setCurrentWidget(m_list); }

QString ListArea::failureText() const
{
    // isVisibleTo(m_failure) reads the detail's own shown flag relative to its page, so the text
    // is correct even while another page is current.
    if (m_detail->isVisibleTo(m_failure))
        return m_message->text() + u'\n' + m_detail->text();
    return m_message->text();
}
