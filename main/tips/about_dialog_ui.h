#pragma once
// frmAbout: the about box. Borderless; the title, a description, the maker's contacts from the
// deployment settings, the version and the tariff edition of the database. A click on its
// background or Esc closes it.

#include "core/app_context.h"
#include "core/user_folder.h"
#include "widgets/window_layout_ui.h"

#include <QDialog>
#include <optional>

class QLabel;

namespace zy {

class FrmAbout : public QDialog, private WindowSkeleton {
    Q_OBJECT
public:
    explicit FrmAbout(AppContext& app, QWidget* parent = nullptr);

    // From the menu: created, loaded and shown modally; gone when this returns.
    static void showModal(AppContext& app, QWidget* parent);

    // The load handler: centred, then the texts.
    void load();

    // The line naming the tariff edition and the day the database was built.
    static QString EditionText(const std::optional<DatabaseStamp>& stamp);

    // The mail link of the support address, subject "用戶：" and the user's name.
    static QString SupportMailUrl(const QString& address, const QString& userName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void openWebSite();
    void openSupportMail();

    AppContext& app_;
    QLabel* label4_ = nullptr;
    QLabel* lblDescription_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* label5_ = nullptr;
    QLabel* lblDisclaimer_ = nullptr;
    QLabel* lVer_ = nullptr;
    QLabel* lEdition_ = nullptr;
    bool pressedOnBackground_ = false;
};

}  // namespace zy
