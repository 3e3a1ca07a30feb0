#pragma once
// The audit choices as both audit windows show them: direction, new or used, domestic area
// (option buttons in three frames), trade mode and origin (editable drop-down lists).

#include "audit/audit_engine.h"
#include "core/app_context.h"

#include <QComboBox>
#include <QStringList>
#include <functional>

class QGroupBox;
class QRadioButton;
class QWidget;

namespace zy {

// An editable drop-down list whose value changes only by a choice. Typed text stays typed
// text (no completion) until the next audit uses it; leaving the box or tabbing through it
// chooses nothing, and the wheel turns only a box that has the focus.
class ChoiceBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceBox(QWidget* parent);

signals:
    // An item was chosen: a click or Enter on it in the open list, Enter on a text that is
    // an item's, or a step with the arrow keys or the wheel in the box that has the focus.
    void chosen(int index);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool leaving_ = false;
};

struct AuditChoiceControls {
    QGroupBox* frame2 = nullptr;  // direction
    QRadioButton* importing = nullptr;
    QRadioButton* exporting = nullptr;
    QGroupBox* frame1 = nullptr;  // new or used
    QRadioButton* newstatus = nullptr;
    QRadioButton* oldstatus = nullptr;
    QGroupBox* frame3 = nullptr;  // domestic area
    QRadioButton* tqarea = nullptr;
    QRadioButton* otherarea = nullptr;
    ChoiceBox* txtTrade = nullptr;
    ChoiceBox* txtOrigal = nullptr;

    // Creates the controls with their names, captions and tooltips.
    explicit AuditChoiceControls(QWidget* parent);

    // Replaces the items of a list; its edit text is left empty.
    static void Fill(QComboBox* box, const QStringList& items);

    // Selects the option buttons to match the choices.
    void select(const AuditChoices& c) const;

    // A click on an option button records that pair's field in `choices`, then calls `after`.
    void onOptionClicks(AuditChoices& choices, std::function<void()> after) const;

    // The controls in reading order for the Tab key, after `first` and before `next`.
    void chainTabOrder(QWidget* first, QWidget* next) const;

    // AuditCode with the code and the controls' current values, in the report colour of the
    // settings; its messages are shown and the status bar tells of the audit.
    AuditReport audit(AppContext& app, const QString& code) const;
};

}  // namespace zy
