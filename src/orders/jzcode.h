#pragma once

#include "core/operation.h"
#include "membership/memberbrowser.h"

#include <QDialog>
#include <QVariantMap>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QToolButton;

// Settles the business entry screen's current order against a member card. Also takes the card
// picked in the member browser.
class TjzFrm : public QDialog, public CardPicker {
    Q_OBJECT
public:
    explicit TjzFrm(QWidget *parent = nullptr);

    // The order settled here; the business entry screen sets it with the total before showing.
    QString yybh;

    QLineEdit *edt_hykh = nullptr;
    QLineEdit *edt_sj = nullptr;
    QLineEdit *edt_klx = nullptr;
    QLineEdit *edt_xm = nullptr;
    QLineEdit *edt_ye = nullptr;
    QLineEdit *edt_zk = nullptr;
    QLineEdit *edt_hjje = nullptr;
    QLineEdit *edt_zhje = nullptr;
    QToolButton *btn1 = nullptr; // 查找会员
    QPushButton *btn_1 = nullptr; // 结帐
    QPushButton *btn_2 = nullptr; // 取消

    void FormShow();
    void btn1Click();
    void btn_1Click();
    void btn_2Click();

    void cardRefused() override;
    void cardPicked(const QVariantMap &card) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Found { ByCard, ByMobile, Picked };
    void fill(const QVariantMap &card, Found how);
    void clearMember();
    void edt_hykhKeyPress();
    void edt_sjKeyPress();
    void edt_hykhEdited();
    void showBrowser();
    PendingOperation pending_; // the write confirmed last, while its outcome is unknown
};
