#pragma once
// The audit choices as both audit windows show them: direction, new or used, domestic area
// (option buttons in three frames), trade mode and origin (editable drop-down lists).

#include "core/app_context.h"

#include <QStringList>
#include <functional>

class QComboBox;
class QGroupBox;
class QRadioButton;
class QWidget;

namespace zy {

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
    QComboBox* txtTrade = nullptr;
    QComboBox* txtOrigal = nullptr;

    // Creates the controls with their names, captions and tooltips.
    explicit AuditChoiceControls(QWidget* parent);

    // Replaces the items of a list; its edit text is left empty.
    static void Fill(QComboBox* box, const QStringList& items);

    // Selects the option buttons to match the choices.
    void select(const AuditChoices& c) const;

    // A click on an option button records that pair's field in `choices`, then calls `after`.
    void onOptionClicks(AuditChoices& choices, std::function<void()> after) const;

    // AuditCode with the code and the controls' current values; leaves records.auditResult.
    void audit(AppContext& app, const QString& code) const;
};

}  // namespace zy
