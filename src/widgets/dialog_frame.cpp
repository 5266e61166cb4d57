#include "widgets/dialog_frame.h"

#include "app/navigator.h"
#include "widgets/close_button.h"
#include "widgets/look.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The small grey handle at the top of a sheet.
class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget *parent) : QWidget(parent) { setFixedSize(40, 4); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(look::grey400);
        p.drawRoundedRect(rect(), 2, 2);
    }
};

// A sheet's surface: white with the top corners rounded.
class SheetSurface : public QWidget {
public:
    explicit SheetSurface(QWidget *parent) : QWidget(parent)
    {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 0);
        shadow->setColor(look::sheetShadow);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        path.addRoundedRect(r, 20, 20);
        path.addRect(r.adjusted(0, 20, 0, 0));
        p.fillPath(path.simplified(), Qt::white);
    }
};

} // namespace

DialogFrame::DialogFrame(const QString &name, const QString &title, const Look &look, QWidget *parent)
    : QWidget(parent), m_look(look)
{
    setObjectName(name);
    if (!title.isEmpty())
        setAccessibleName(title);
    if (look.minimumWidth > 0)
        setMinimumWidth(look.minimumWidth);

    QWidget *surface = this;
    if (look.shape == Shape::sheet) {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        surface = new SheetSurface(this);
        outer->addWidget(surface);
    }
    m_column = new QVBoxLayout(surface);
    m_column->setContentsMargins(look.margins);
    m_column->setSpacing(look.spacing);
    if (look.shape == Shape::sheet) {
        m_column->addWidget(new DragHandle(surface), 0, Qt::AlignHCenter);
        m_column->addSpacing(10);
    }

    m_titleRow = new QHBoxLayout;
    if (look.titleSpacing >= 0)
        m_titleRow->setSpacing(look.titleSpacing);
    if (look.titleIndent > 0)
        m_titleRow->addSpacing(look.titleIndent);
    if (title.isEmpty()) {
        m_titleRow->addStretch(1);
    } else {
        m_title = look::textLabel(title, look.titlePixelSize, look.titleWeight, surface);
        m_title->setObjectName(look.titleName);
        m_title->setAlignment(look.titleAlignment);
        m_titleRow->addWidget(m_title, 1);
    }
    m_column->addLayout(m_titleRow);
    if (look.titleGap > 0)
        m_column->addSpacing(look.titleGap);

    m_content = new QVBoxLayout;
    m_column->addLayout(m_content, 1);

    m_actions = new QHBoxLayout;
    m_actions->addStretch(1);
    if (look.actionAlignment & Qt::AlignHCenter)
        m_actions->addStretch(1);
    m_column->addLayout(m_actions);
}

DialogFrame::~DialogFrame() = default;

void DialogFrame::setTitleIcon(const QIcon &icon, int size)
{
    if (icon.isNull())
        return;
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("dialogTitleIcon"));
    label->setPixmap(icon.pixmap(size, size));
    m_titleRow->insertWidget(m_look.titleIndent > 0 ? 1 : 0, label);
}

QAbstractButton *DialogFrame::addCloseButton(QAbstractButton *button, std::any result)
{
    if (!button)
        button = new CloseButton(this);
    button->setParent(this);
    connect(button, &QAbstractButton::clicked, this, [this, result] { close(result); });
    Navigator::closesOnEscape(button);
    m_titleRow->addWidget(button, 0, Qt::AlignTop);
    return button;
}

QPushButton *DialogFrame::addAction(const QString &caption, const QString &name, Role role)
{
    QPushButton *button = flatButton(caption, name, this);
    if (!m_look.actionStyle.isEmpty())
        button->setStyleSheet(m_look.actionStyle);
    // the buttons go before the closing stretch of a centred row, after the leading one otherwise
    const int end = m_actions->count() - ((m_look.actionAlignment & Qt::AlignHCenter) ? 1 : 0);
    m_actions->insertWidget(end, button);
    if (role == Role::accept) {
        m_acceptActions.append(button);
        button->setEnabled(!m_loading);
    }
    return button;
}

bool DialogFrame::close(std::any result) { return Navigator::popIfTop(this, std::move(result)); }

void DialogFrame::showLoading(bool loading)
{
    m_loading = loading;
    for (QPushButton *button : std::as_const(m_acceptActions))
        button->setEnabled(!loading);
}

QPushButton *flatButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    return button;
}
