#include "pages/checkout/checkout_form_view.h"

#include "app/navigator.h"
#include "blocs/checkout/checkout_cubit.h"
#include "blocs/checkout/checkout_form.h"
#include "blocs/party/party_cubit.h"
#include "models/route_args.h"
#include "services/detach.h"
#include "widgets/custom_drop_down.h"
#include "widgets/custom_text_field2.h"
#include "widgets/helpers.h"
#include "widgets/look.h"
#include "widgets/party_type_ahead.h"
#include "widgets/text_input.h"
#include "widgets/toggle_switch.h"

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor addGreen{0x4C, 0xAF, 0x50};
const QColor removeRed{0xF4, 0x43, 0x36};
const QColor disabledGrey{0x9E, 0x9E, 0x9E};

// A filled circle with a plus (add) or a bar (remove), drawn in code.
QIcon circleIcon(const QColor &color, bool plus)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(4, 4, 40, 40));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(13, 21.5, 22, 5));
    if (plus)
        p.drawRect(QRectF(21.5, 13, 5, 22));
    return QIcon(pixmap);
}

// A plain plus, the add icon at the end of the party field.
QIcon plusIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look::grey700);
    p.drawRect(QRectF(10, 22, 28, 4));
    p.drawRect(QRectF(22, 10, 4, 28));
    return QIcon(pixmap);
}

// The rounded pill under the payment rows: an add icon and "Payment Mode"; grey while inactive.
class AddPaymentPill : public QAbstractButton {
public:
    explicit AddPaymentPill(QWidget *parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Payment Mode"));
        // Apart from the rows' "Payment Mode" drop-downs.
        setAccessibleName(QStringLiteral("Add payment mode"));
        setObjectName(QStringLiteral("addPaymentMode"));
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPixelSize(16);
        setFont(f);
        setFixedHeight(44);
        setFixedWidth(fontMetrics().horizontalAdvance(text()) + 72);
    }

    void setActive(bool active)
    {
        m_active = active;
        update();
    }
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(look::grey200);
        p.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        const QColor tone = m_active ? addGreen : disabledGrey;
        circleIcon(tone, true).paint(&p, QRect(14, (height() - 24) / 2, 24, 24));
        p.setPen(m_active ? look::black : disabledGrey);
        p.drawText(rect().adjusted(46, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool m_active = true;
};

QLabel *textLabel(const QString &text, int pixelSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

// A label with a switch at the end; the row's width follows the window.
QWidget *switchRow(const QString &caption, QAbstractButton *toggle, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->addWidget(textLabel(caption, 18, false, row));
    line->addStretch(1);
    toggle->setParent(row);
    toggle->setAccessibleName(caption.trimmed().chopped(1));
    line->addWidget(toggle);
    return row;
}

// A widget pushed down by `above`, so that it lines up with a field under a label.
QWidget *belowLabel(QWidget *content, int above, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, above, 0, 0);
    column->setSpacing(0);
    content->setParent(box);
    column->addWidget(content, 0, Qt::AlignTop);
    return box;
}

} // namespace

CheckoutFormView::CheckoutFormView(CheckoutCubit &cubit, QWidget *parent) : QWidget(parent), m_cubit(cubit)
{
    setObjectName(QStringLiteral("checkoutForm"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 10, 30, 20);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(20);
    outer->addLayout(columns);
    outer->addStretch(1);

    // Left column: totals, switches, bill-to fields.
    m_left = new QWidget(this);
    auto *left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(8);

    m_totalsCard = new QFrame(m_left);
    m_totalsCard->setObjectName(QStringLiteral("totalsCard"));
    m_totalsCard->setStyleSheet(
        QStringLiteral("#totalsCard { background: white; border: 1px solid %1; border-radius: 10px; }")
            .arg(look::css(look::grey300)));
    auto *card = new QVBoxLayout(m_totalsCard);
    card->setContentsMargins(16, 12, 16, 12);
    card->setSpacing(6);
    const QStringList labels{QStringLiteral("Sub Total"), QStringLiteral("Tax GST"),
                             QStringLiteral("Discount"), QStringLiteral("Grand Total")};
    for (const QString &label : labels) {
        const bool grand = label == labels.last();
        if (grand) {
            auto *line = new QFrame(m_totalsCard);
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(look::css(look::grey400)));
            card->addWidget(line);
        }
        auto *row = new QHBoxLayout;
        row->addWidget(textLabel(label, 18, grand, m_totalsCard));
        row->addStretch(1);
        QLabel *value = textLabel(QString(), 18, grand, m_totalsCard);
        value->setObjectName(QStringLiteral("total ") + label);
        // Read out as its amount; the caption beside it already says what it is.
        value->setAccessibleDescription(label);
        row->addWidget(value);
        card->addLayout(row);
        m_totals.append({label, value});
    }
    left->addWidget(m_totalsCard);

    m_convert = new ToggleSwitch;
    m_convert->setObjectName(QStringLiteral("convertToSaleSwitch"));
    m_convertRow = switchRow(QStringLiteral("Convert to Sale: "), m_convert, m_left);
    connect(m_convert, &QAbstractButton::toggled, this, [this](bool on) { m_cubit.setConvertToSale(on); });
    left->addWidget(m_convertRow);

    m_billTo = new ToggleSwitch;
    m_billTo->setObjectName(QStringLiteral("billToSwitch"));
    m_billToRow = switchRow(QStringLiteral("Bill to: "), m_billTo, m_left);
    connect(m_billTo, &QAbstractButton::toggled, this, [this](bool on) { m_cubit.showBillTo(on); });
    left->addWidget(m_billToRow);

    m_billToBox = new QWidget(m_left);
    auto *billTo = new QVBoxLayout(m_billToBox);
    billTo->setContentsMargins(0, 0, 0, 0);
    billTo->setSpacing(10);
    const QStringList billToLabels{QStringLiteral("Receiver name"), QStringLiteral("Business Name"),
                                   QStringLiteral("Business Address"), QStringLiteral("GSTIN"),
                                   QStringLiteral("DL Number")};
    for (int i = 0; i < billToLabels.size(); ++i) {
        CustomTextField2::Options options;
        options.label = billToLabels.at(i);
        auto *text = new TextController(this);
        m_billToTexts.append(text);
        auto *field = new CustomTextField2(
            text, [this, i](const QString &typed) { m_cubit.setBillTo(i, typed); }, options, m_billToBox);
        field->setObjectName(QStringLiteral("billTo ") + billToLabels.at(i));
        billTo->addWidget(field);
        m_billToFields.append(field);
    }
    left->addWidget(m_billToBox);
    columns->addWidget(m_left, 0, Qt::AlignTop);
    columns->addStretch(1);

    // Right column: party, payment rows, the add pill.
    m_right = new QWidget(this);
    m_right->setObjectName(QStringLiteral("partyColumn"));
    auto *right = new QVBoxLayout(m_right);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(12);

    CustomTextField2::Options partyOptions;
    partyOptions.hintText = QStringLiteral("Party");
    partyOptions.validator = [this](const QString &text) { return m_cubit.state().validateParty(text); };
    m_partyText = new TextController(this);
    m_partySearch = new PartyTypeAhead(
        m_partyText, partyOptions,
        [this](QString text) {
            return PartyCubit::searchParties(std::move(text), m_cubit.state().partyType());
        },
        m_right);
    m_partySearch->setObjectName(QStringLiteral("partySearch"));
    // Digits and a search that finds nothing show no box here.
    m_partySearch->setNoItemsShown(false);
    m_partySearch->setFixedWidth(400);
    m_party = m_partySearch->field();
    m_party->setObjectName(QStringLiteral("partyField"));
    m_addParty = m_party->lineEdit()->addAction(plusIcon(), QLineEdit::TrailingPosition);
    m_addParty->setText(QStringLiteral("Add party"));
    m_addParty->setObjectName(QStringLiteral("addPartyAction"));
    connect(m_addParty, &QAction::triggered, this, &CheckoutFormView::openCreateParty);
    connect(m_party, &CustomTextField2::textEdited, this,
            [this](const QString &text) { m_cubit.setPartyText(text); });
    connect(m_partySearch, &PartyTypeAhead::chosen, this,
            [this](const Party &party) { m_cubit.chooseParty(party); });
    right->addWidget(m_partySearch);

    m_payments = new QWidget(m_right);
    auto *payments = new QVBoxLayout(m_payments);
    payments->setContentsMargins(0, 0, 0, 0);
    payments->setSpacing(12);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(12);
    payments->addLayout(m_rowsLayout);
    auto *pill = new AddPaymentPill(m_payments);
    connect(pill, &QAbstractButton::clicked, this, [this, pill] {
        if (pill->isActive())
            m_cubit.addRow();
    });
    m_addPayment = pill;
    payments->addWidget(pill, 0, Qt::AlignLeft);
    right->addWidget(m_payments);
    right->addSpacing(50);
    columns->addWidget(m_right, 0, Qt::AlignTop);

    render(m_cubit.state());
}

CheckoutFormView::~CheckoutFormView() = default;

void CheckoutFormView::setWindowWidth(int width)
{
    const int column = qMax(320, width * 40 / 100);
    m_left->setFixedWidth(column);
    m_right->setFixedWidth(qMax(420, column));
    m_billToBox->setFixedWidth(qMax(240, width * 30 / 100));
}

QString CheckoutFormView::totalText(const QString &label) const
{
    for (const auto &[name, value] : m_totals)
        if (name == label)
            return value->text();
    return QString();
}

QListWidget *CheckoutFormView::suggestions() const { return m_partySearch->suggestionsBox(); }

QList<Party> CheckoutFormView::shownSuggestions() const { return m_partySearch->shownSuggestions(); }

QTimer *CheckoutFormView::searchTimer() { return m_partySearch->searchTimer(); }

CustomDropDownField *CheckoutFormView::modeField(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).mode : nullptr;
}

CustomTextField2 *CheckoutFormView::amountField(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).amount : nullptr;
}

QAbstractButton *CheckoutFormView::removeButton(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).remove : nullptr;
}

void CheckoutFormView::render(const CheckoutState &state)
{
    const QString values[] = {state.totalbasePrice(), state.totalgstPrice(), state.totalDiscount(),
                              state.totalPrice()};
    for (int i = 0; i < m_totals.size(); ++i)
        m_totals[i].second->setText(look::rupees(values[i]));

    m_convertRow->setVisible(state.orderType == OrderType::estimate && state.order.estimateNum.has_value());
    {
        const QSignalBlocker block(m_convert);
        m_convert->setChecked(state.convertToSale);
    }
    {
        const QSignalBlocker block(m_billTo);
        m_billTo->setChecked(state.billTo);
    }
    for (int i = 0; i < m_billToTexts.size(); ++i)
        if (m_billToTexts[i]->text() != state.billToTexts.value(i))
            m_billToTexts[i]->setText(state.billToTexts.value(i));
    if (m_partyText->text() != state.partyText)
        m_partyText->setText(state.partyText);
    m_billToBox->setVisible(state.billTo);
    m_right->setVisible(state.showsPartyColumn());
    m_payments->setVisible(state.showsPaymentRows());
    if (!state.showsPartyColumn())
        m_partySearch->hideSuggestions();
    syncRows(state);
    static_cast<AddPaymentPill *>(m_addPayment)->setActive(state.rows.size() < CheckoutState::maxPaymentRows);
}

CheckoutFormView::Row CheckoutFormView::makeRow(int index, const CheckoutState &state)
{
    Row row;
    row.widget = new QWidget(m_payments);
    row.widget->setObjectName(QStringLiteral("paymentRow %1").arg(index));
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);

    CustomDropDownField::Options modeOptions;
    modeOptions.hintText = QStringLiteral("Payment Mode");
    modeOptions.validator = [](const QString &choice) -> std::optional<QString> {
        if (choice.isEmpty())
            return checkout::selectMode;
        return std::nullopt;
    };
    const QString chosen = state.rows.value(index).mode;
    if (!chosen.isEmpty())
        modeOptions.value = chosen;
    row.mode = new CustomDropDownField(
        checkout::paymentModes, [this, index](const QString &mode) { m_cubit.chooseMode(index, mode); },
        modeOptions, row.widget);
    row.mode->setFixedWidth(200);

    CustomTextField2::Options amountOptions;
    amountOptions.label = QStringLiteral("Amount");
    amountOptions.inputType = InputType::decimal;
    amountOptions.validator = index == 0 ? Validator(checkout::validateFirstAmount)
                                         : Validator(checkout::validateFurtherAmount);
    row.amountText = new TextController(state.rows.value(index).amount, row.widget);
    row.amount = new CustomTextField2(
        row.amountText, [this, index](const QString &typed) { m_cubit.setAmount(index, typed.trimmed()); },
        amountOptions, row.widget);
    row.amount->setFixedWidth(160);
    // A "," gets in so that its message shows.
    restrictToNumber(row.amount->lineEdit(), NumberKeys{.comma = true});
    // The drop-down and the remove icon stand level with the amount's box, under its label.
    const int editHeight = row.amount->lineEdit()->sizeHint().height();
    const int above = qMax(0, row.amount->sizeHint().height() - editHeight);
    line->addWidget(belowLabel(row.mode, above, row.widget), 0, Qt::AlignTop);
    line->addWidget(row.amount, 0, Qt::AlignTop);

    if (index == 0) {
        row.endGap = new QWidget(row.widget);
        row.endGap->setFixedWidth(30);
        line->addWidget(row.endGap);
    } else {
        auto *remove = new QToolButton(row.widget);
        remove->setObjectName(QStringLiteral("removePaymentRow"));
        remove->setAccessibleName(QStringLiteral("Remove payment row"));
        remove->setIcon(circleIcon(removeRed, false));
        remove->setIconSize(QSize(25, 25));
        remove->setFixedSize(25, editHeight);
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QToolButton::clicked, this, [this, index] { m_cubit.removeRow(index); });
        row.remove = remove;
        row.endGap = new QWidget(row.widget);
        row.endGap->setFixedWidth(25);
        line->addWidget(belowLabel(remove, above, row.widget), 0, Qt::AlignTop);
        line->addWidget(row.endGap);
    }
    line->addStretch(1);
    return row;
}

void CheckoutFormView::syncRows(const CheckoutState &state)
{
    const int wanted = int(state.rows.size());
    while (m_rows.size() > wanted) {
        // The remove icon that asked for this sits inside the row: the row goes once its click is done.
        QWidget *gone = m_rows.takeLast().widget;
        gone->hide();
        gone->deleteLater();
    }
    while (m_rows.size() < wanted) {
        Row row = makeRow(int(m_rows.size()), state);
        m_rowsLayout->addWidget(row.widget);
        row.widget->show(); // at once: a save right after the tap validates the new row too
        m_rows.append(row);
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        const bool last = i == m_rows.size() - 1;
        const QString &amount = state.rows.at(i).amount;
        if (row.amountText->text() != amount)
            row.amountText->setText(amount);
        if (row.remove) {
            row.remove->setVisible(last);
            row.endGap->setVisible(!last);
        }
    }
    if (!m_rows.isEmpty())
        m_rows.first().amount->lineEdit()->setEnabled(wanted > 1);
}

void CheckoutFormView::openCreateParty()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const QString type = m_cubit.state().partyType();
    CreatePartyArguments args{QString(), QString(), QString(), QString(), type};
    // The form's result is not used; the party is then searched for like any other.
    detach(pushOnTop(navigator, QStringLiteral("/create_party"), args), "opening the party form");
}
