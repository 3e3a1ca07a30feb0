#include "widgets/audit_choices_ui.h"

#include "audit/audit_engine.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>

namespace zy {

namespace {

QGroupBox* Frame(QWidget* parent, const char* name, const QString& tooltip, QRadioButton*& a,
                 const QString& textA, const char* nameA, QRadioButton*& b, const QString& textB,
                 const char* nameB)
{
    auto* frame = new QGroupBox(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setToolTip(tooltip);
    a = new QRadioButton(textA, frame);
    a->setObjectName(QLatin1String(nameA));
    b = new QRadioButton(textB, frame);
    b->setObjectName(QLatin1String(nameB));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(2, 0, 1, 0);
    row->setSpacing(3);
    row->addWidget(a);
    row->addWidget(b);
    row->addStretch();
    return frame;
}

ChoiceBox* List(QWidget* parent, const char* name, const QString& tooltip)
{
    auto* box = new ChoiceBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(tooltip);
    box->setMaxVisibleItems(20);
    return box;
}

}  // namespace

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Typed text is used as it is by the next audit; it never becomes an item, and it is
    // not completed to an item behind the user's back.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // The wheel alone never takes the focus (and with it the value).
    setFocusPolicy(Qt::StrongFocus);
    // The list reports text that matches an item as chosen when the box loses the focus;
    // that is no choice.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!leaving_) emit chosen(index);
    });
}

void ChoiceBox::focusOutEvent(QFocusEvent* event)
{
    leaving_ = true;
    QComboBox::focusOutEvent(event);
    leaving_ = false;
}

void ChoiceBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int index = findText(currentText());
        if (index >= 0) {
            // The item's choice; the key goes no further (a dialog's default button).
            setCurrentIndex(index);
            emit chosen(index);
            event->accept();
            return;
        }
        // Other typed text: the key goes on as usual, without a choice.
        leaving_ = true;
        QComboBox::keyPressEvent(event);
        leaving_ = false;
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ChoiceBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

AuditChoiceControls::AuditChoiceControls(QWidget* parent)
{
    frame2 = Frame(parent, "Frame2", QStringLiteral("方向"), importing, QStringLiteral("進口"), "Import",
                   exporting, QStringLiteral("出口"), "Export");
    frame1 = Frame(parent, "Frame1", QStringLiteral("新舊狀態"), newstatus, QStringLiteral("新"), "Newstatus",
                   oldstatus, QStringLiteral("舊"), "Oldstatus");
    frame3 = Frame(parent, "Frame3", QStringLiteral("國內地區"), tqarea, QStringLiteral("經濟特區"), "Tqarea",
                   otherarea, QStringLiteral("其他地區"), "Otherarea");
    txtTrade = List(parent, "txtTrade", QStringLiteral("貿易方式(監管方式)"));
    txtOrigal = List(parent, "txtOrigal", QStringLiteral("原產國(地區)"));
}

void AuditChoiceControls::Fill(QComboBox* box, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    // The drop-down shows the longest item whole even when the box is narrow.
    const QFontMetrics fm(box->font());
    int widest = 0;
    for (const QString& s : items) widest = std::max(widest, fm.horizontalAdvance(s));
    box->view()->setMinimumWidth(widest + 40);
}

void AuditChoiceControls::select(const AuditChoices& c) const
{
    (c.isNew ? newstatus : oldstatus)->setChecked(true);
    (c.importing ? importing : exporting)->setChecked(true);
    (c.specialZone ? tqarea : otherarea)->setChecked(true);
}

void AuditChoiceControls::onOptionClicks(AuditChoices& choices, std::function<void()> after) const
{
    auto wire = [&](QRadioButton* a, QRadioButton* b, bool AuditChoices::*field) {
        for (QRadioButton* r : {a, b})
            QObject::connect(r, &QRadioButton::clicked, r, [a, &choices, field, after] {
                choices.*field = a->isChecked();
                after();
            });
    };
    wire(importing, exporting, &AuditChoices::importing);
    wire(newstatus, oldstatus, &AuditChoices::isNew);
    wire(tqarea, otherarea, &AuditChoices::specialZone);
}

void AuditChoiceControls::chainTabOrder(QWidget* first, QWidget* next) const
{
    QWidget* order[] = {first,  importing, exporting, newstatus, oldstatus,
                        tqarea, otherarea, txtTrade,  txtOrigal, next};
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (!w) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

AuditReport AuditChoiceControls::audit(AppContext& app, const QString& code) const
{
    AuditChoices choices;
    choices.tradeMode = txtTrade->currentText();
    choices.isNew = newstatus->isChecked();
    choices.importing = importing->isChecked();
    choices.specialZone = tqarea->isChecked();
    choices.origin = txtOrigal->currentText();
    AuditEngine engine(app.db, app.categoryList);
    return AuditAndTell(engine, *app.desktop, code, choices, app.records.displaySettings.text.color);
}

}  // namespace zy
