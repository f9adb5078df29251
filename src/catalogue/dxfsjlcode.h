#pragma once

#include <QDialog>

class FooterGrid;
class MaskedDateEdit;
class QComboBox;
class QToolButton;

// The SMS log: the outbox rows of a date range, by kind and sending status, newest first.
class TdxfsjlFrm : public QDialog {
    Q_OBJECT
public:
    explicit TdxfsjlFrm(QWidget *parent = nullptr);

    QToolButton *btn_cx = nullptr;
    QToolButton *btn_5 = nullptr;
    QToolButton *btn_dc = nullptr; // 导出
    MaskedDateEdit *edt_ksrq = nullptr;
    MaskedDateEdit *edt_jzrq = nullptr;
    QComboBox *cob_dxlb = nullptr;
    QComboBox *cob_fszt = nullptr;
    FooterGrid *DBGridEh1 = nullptr;

    void FormShow();
    void btn_cxClick();
    void btn_5Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitRows();
};
