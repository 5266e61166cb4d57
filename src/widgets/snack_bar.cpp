#include "widgets/snack_bar.h"

#include "app/accessible_role.h"
#include "app/navigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
std::chrono::milliseconds s_duration{4000};
} // namespace

void SnackBarHost::setDisplayDuration(std::chrono::milliseconds duration) { s_duration = duration; }
std::chrono::milliseconds SnackBarHost::displayDuration() { return s_duration; }

SnackBarHost *SnackBarHost::of(Navigator *navigator)
{
    if (!navigator)
        return nullptr;
    if (auto *host = navigator->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new SnackBarHost(navigator);
}

SnackBarHost::SnackBarHost(Navigator *navigator) : QWidget(navigator), m_navigator(navigator)
{
    setObjectName(QStringLiteral("snackBarHost"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("snackBar"));
    setAccessibleRole(m_bar, QAccessible::AlertMessage);
    m_bar->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(16, 14, 16, 14);
    m_label = new QLabel(m_bar);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(labelPalette);
    row->addWidget(m_label);
    layout->addWidget(m_bar);

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarHost::showNext);
    // Routes raise themselves as they come and go; the snack bar stays above all of them.
    connect(navigator, &Navigator::stackChanged, this, [this] {
        if (isVisible())
            raise();
    });
    navigator->installEventFilter(this);
    hide();
}

void SnackBarHost::enqueue(const QString &message, const QColor &background)
{
    m_queue.push_back({message, background});
    if (!m_timer.isActive())
        showNext();
}

QString SnackBarHost::currentText() const { return isVisible() ? m_label->text() : QString(); }

void SnackBarHost::showNext()
{
    if (m_queue.empty()) {
        hide();
        m_label->clear();
        return;
    }
    Message next = std::move(m_queue.front());
    m_queue.pop_front();
    m_label->setText(next.text);
    m_bar->setAccessibleName(next.text);
    QPalette barPalette = m_bar->palette();
    barPalette.setColor(QPalette::Window, next.background);
    m_bar->setPalette(barPalette);
    m_bar->setProperty("background", next.background);
    show();
    place();
    raise();
    m_timer.start(s_duration);
}

void SnackBarHost::place()
{
    if (!m_navigator)
        return;
    const QRect area = m_navigator->rect();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(area.width())
                                                     : sizeHint().height();
    setGeometry(0, area.height() - height, area.width(), height);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_navigator && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}
