/*
 * Builds a scrollable settings screen whose white card holds one row per flag preference (a
 * switch) and one per size preference (a drop-down). Each row is a bold title over a wrapped grey
 * subtitle, with the control at the right. Every control is named by its preference key. That name
 * is how flagSwitch and sizeField find it again, and how init, run last in the constructor, loads
 * the stored values into it. User changes go through setFlag and chooseSize, which write the key
 * to the QSettings store and sync it at once.
 */
#include "pages/preferences_page.h"

#include "widgets/custom_drop_down.h"
#include "widgets/look.h"
#include "widgets/toggle_switch.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Builds the left side of a row. The title is 16 px demi-bold in the theme's black. The subtitle
// is 13 px in 60% black and word-wrapped, so a long explanation takes extra lines instead of
// widening the row.
QWidget *rowText(const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *t = new QLabel(title, box);
    QFont tf = t->font();
    tf.setPixelSize(16);
    tf.setWeight(QFont::DemiBold);
    t->setFont(tf);
    t->setStyleSheet(QStringLiteral("color: ") + look::css(look::black) + QStringLiteral(";"));
    auto *s = new QLabel(subtitle, box);
    s->setWordWrap(true);
    QFont sf = s->font();
    sf.setPixelSize(13);
    s->setFont(sf);
    s->setStyleSheet(QStringLiteral("color: rgba(0,0,0,0.6);"));
    column->addWidget(t);
    column->addWidget(s);
    return box;
}

// A strip fixed at 1 px high, coloured through its stylesheet in the theme's rule grey, placed
// between rows.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: ") + look::css(look::ruleGrey)
                        + QStringLiteral("; border: none;"));
    return line;
}

} // namespace

DefaultPreferences::DefaultPreferences(QWidget *parent) : Page(QStringLiteral("Preferences"), parent)
{
    setObjectName(QStringLiteral("defaultPreferences"));
    // The title label comes from the Page base; if no child is named pageTitle, the centring is
    // skipped.
    if (auto *title = findChild<QLabel *>(QStringLiteral("pageTitle")))
        title->setAlignment(Qt::AlignCenter);

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(body());
    // Resizable, so the content widget is resized with the viewport instead of keeping its own
    // size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("preferencesContent"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 8, 16, 24);

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("preferencesCard"));
    card->setStyleSheet(QStringLiteral("QFrame#preferencesCard { background: white; border-radius: 10px; }"));
    // Caps the card at 900 px; on a wider window the stretches added below take the leftover
    // space.
    card->setMaximumWidth(900);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(look::ink(0x30));
    card->setGraphicsEffect(shadow);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(20, 6, 20, 6);
    rows->setSpacing(0);

    // Appends one row to the card. A divider goes before every row but the first, because rows
    // holds only rows and dividers and is empty until the first call. The text column gets stretch
    // 1 and the control stretch 0, so any extra width goes to the text.
    auto addRow = [&](const QString &title, const QString &subtitle, QWidget *control) {
        if (rows->count() > 0)
            rows->addWidget(divider(card));
        auto *row = new QWidget(card);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 14, 0, 14);
        line->setSpacing(16);
        line->addWidget(rowText(title, subtitle, row), 1);
        control->setParent(row);
        line->addWidget(control, 0, Qt::AlignVCenter);
        rows->addWidget(row);
    };

    for (const preferences::FlagPreference &flag : preferences::flags()) {
        auto *toggle = new ToggleSwitch(card);
        toggle->setObjectName(flag.key);
        toggle->setAccessibleName(flag.title);
        toggle->setToolTip(flag.subtitle);
        // Copied into the slot because the slot outlives this loop and the flag it reads from.
        const QString key = flag.key;
        // clicked fires on user action and not on setChecked, so loading values in init does not
        // write them back through setFlag.
        connect(toggle, &QAbstractButton::clicked, this, [this, key](bool on) { setFlag(key, on); });
        addRow(flag.title, flag.subtitle, toggle);
    }
    for (const preferences::SizePreference &size : preferences::sizes()) {
        const QString key = size.key;
        // Each choice picked in the drop-down goes to chooseSize under this preference's key; the
        // field shows the hint select until it has a value.
        auto *field = new CustomDropDownField(
            size.sizes, [this, key](const QString &choice) { chooseSize(key, choice); },
            {.hintText = QStringLiteral("select")}, card);
        field->setObjectName(key);
        field->setFixedWidth(180);
        field->comboBox()->setAccessibleName(size.title);
        addRow(size.title, size.subtitle, field);
    }

    // Centred between stretches rather than by alignment, so the wrapped subtitles get the height they need.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(card, 100);
    centred->addStretch(1);
    contentLayout->addLayout(centred);
    contentLayout->addStretch(1);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scroll->setWidget(content);

    // Runs after every control exists, because init finds controls by key and skips any key it
    // cannot find.
    init();
}

DefaultPreferences::~DefaultPreferences() = default;

QAbstractButton *DefaultPreferences::flagSwitch(const QString &key) const
{
    return findChild<QAbstractButton *>(key);
}

CustomDropDownField *DefaultPreferences::sizeField(const QString &key) const
{
    return findChild<CustomDropDownField *>(key);
}

// Only flag keys get defaults written; size keys are read as they stand, with whatever readSize
// gives for a key the store lacks.
void DefaultPreferences::init()
{
    QStringList flagKeys;
    for (const preferences::FlagPreference &flag : preferences::flags())
        flagKeys << flag.key;
    preferences::writeMissingDefaults(prefs, flagKeys);
    for (const preferences::FlagPreference &flag : preferences::flags())
        if (QAbstractButton *toggle = flagSwitch(flag.key))
            toggle->setChecked(preferences::readFlag(prefs, flag.key));
    for (const preferences::SizePreference &size : preferences::sizes())
        if (CustomDropDownField *field = sizeField(size.key))
            field->setValue(preferences::readSize(prefs, size.key));
}

// Keeps the switch and the store in step: the switch is changed only when it differs from on, then
// the value is written and sync flushes it to permanent storage.
void DefaultPreferences::setFlag(const QString &key, bool on)
{
    if (QAbstractButton *toggle = flagSwitch(key); toggle && toggle->isChecked() != on)
        toggle->setChecked(on);
    prefs.setValue(key, on);
    prefs.sync();
}

// Stores the chosen size text under the key and flushes it; the drop-down already shows the
// choice, so no control is updated here.
void DefaultPreferences::chooseSize(const QString &key, const QString &size)
{
    prefs.setValue(key, size);
    prefs.sync();
}
