#include "widgets/party_type_ahead.h"

#include "services/detach.h"
#include "widgets/helpers.h"
#include "widgets/look.h"
#include "widgets/pauses.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

constexpr int rowHeight = 56;
constexpr int mostRowsShown = 5;

// The search runs on its own: the field may be gone when the reply arrives.
[[nodiscard]] QCoro::Task<> runSearch(QPointer<PartyTypeAhead> field, PartyTypeAhead::Search search,
                                      QString text, std::function<void(const QList<Party> &)> deliver)
{
    const QList<Party> parties = co_await search(std::move(text));
    if (field)
        deliver(parties);
}

} // namespace

bool isWholeNumberText(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?([0-9]+|0[xX][0-9A-Fa-f]+)$"));
    return whole.match(text).hasMatch();
}

PartyTypeAhead::PartyTypeAhead(TextController *controller, CustomTextField2::Options options, Search search,
                               QWidget *parent)
    : QWidget(parent), m_search(std::move(search))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field = new CustomTextField2(controller, nullptr, std::move(options), this);
    column->addWidget(m_field);
    setFocusProxy(m_field);

    m_timer.setSingleShot(true);
    m_timer.setInterval(typingPause(std::chrono::milliseconds(pauseMs)));
    connect(&m_timer, &QTimer::timeout, this, &PartyTypeAhead::ask);
    connect(m_field, &CustomTextField2::textEdited, this, [this] {
        ++m_serial; // a reply to an older text is not shown
        m_timer.start();
    });
    m_field->lineEdit()->installEventFilter(this);
}

PartyTypeAhead::~PartyTypeAhead() { delete m_box.data(); }

bool PartyTypeAhead::suggestionsShown() const { return m_box && m_box->isVisible(); }

void PartyTypeAhead::ask()
{
    const QString text = m_field->text();
    const quint64 serial = ++m_serial;
    if (text.isEmpty()) {
        hideSuggestions();
        return;
    }
    if (isWholeNumberText(text.trimmed())) {
        if (m_noItemsShown)
            showSuggestions({});
        else
            hideSuggestions();
        return;
    }
    QPointer<PartyTypeAhead> self(this);
    detach(runSearch(self, m_search, text,
                     [self, serial](const QList<Party> &parties) {
                         if (self && serial == self->m_serial)
                             self->showSuggestions(parties);
                     }),
           "the party suggestions");
}

void PartyTypeAhead::showSuggestions(const QList<Party> &parties)
{
    if (!isVisible())
        return;
    if (parties.isEmpty() && !m_noItemsShown) {
        hideSuggestions();
        return;
    }
    if (!m_box) {
        m_box = new QListWidget(window());
        m_box->setObjectName(QStringLiteral("partySuggestions"));
        m_box->setAccessibleName(QStringLiteral("Suggestions"));
        m_box->setFrameShape(QFrame::StyledPanel);
        m_box->setStyleSheet(QStringLiteral("QListWidget { background: white; border: 1px solid ")
                             + look::css(look::grey300) + QStringLiteral("; }"));
        m_box->installEventFilter(this);
        connect(m_box, &QListWidget::itemClicked, this,
                [this](QListWidgetItem *item) { choose(m_box->row(item)); });
        connect(m_box, &QListWidget::itemActivated, this,
                [this](QListWidgetItem *item) { choose(m_box->row(item)); });
    }
    m_shown = parties;
    m_box->clear();
    if (parties.isEmpty()) {
        auto *item = new QListWidgetItem(noItemsText, m_box);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, rowHeight));
        item->setTextAlignment(Qt::AlignCenter);
    }
    for (const Party &party : parties) {
        auto *item = new QListWidgetItem(m_box);
        QWidget *tile = buildPartySuggestionTile(party);
        item->setSizeHint(QSize(0, tile->minimumHeight()));
        item->setData(Qt::AccessibleTextRole, party.name.value_or(QString()));
        m_box->setItemWidget(item, tile);
    }
    place();
    m_box->show();
    m_box->raise();
}

void PartyTypeAhead::place()
{
    QLineEdit *edit = m_field->lineEdit();
    const QPoint below = edit->mapTo(window(), QPoint(0, edit->height()));
    const int rows = qBound(1, int(m_shown.size()), mostRowsShown);
    m_box->setGeometry(below.x(), below.y() + 2, edit->width(), rows * rowHeight + 4);
}

void PartyTypeAhead::choose(int index)
{
    if (index < 0 || index >= m_shown.size())
        return;
    const Party party = m_shown.at(index);
    m_timer.stop();
    ++m_serial; // a search still under way is for the text typed before the choice
    hideSuggestions();
    if (TextController *controller = m_field->controller())
        controller->setText(party.name.value_or(QString()));
    Q_EMIT chosen(party);
}

void PartyTypeAhead::hideSuggestions()
{
    m_shown.clear();
    if (m_box) {
        m_box->hide();
        m_box->clear();
    }
}

bool PartyTypeAhead::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && suggestionsShown()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            hideSuggestions();
            m_field->setFocus();
            return true;
        }
        if (watched == m_field->lineEdit() && key == Qt::Key_Down && !m_shown.isEmpty()) {
            m_box->setFocus();
            m_box->setCurrentRow(0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PartyTypeAhead::hideEvent(QHideEvent *event)
{
    // The screen went under another one: the box must not float over that.
    hideSuggestions();
    QWidget::hideEvent(event);
}
