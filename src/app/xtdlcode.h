/*
 * Declares a QDialog subclass with a combo box, a line edit and two tool buttons as public
 * members, a LoggedIn flag that starts false, and overrides of reject, showEvent and closeEvent.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QToolButton;

// The login dialog: stands between start-up and work.
class TxtdlFrm : public QDialog {
    Q_OBJECT
public:
    explicit TxtdlFrm(QWidget *parent = nullptr);

    bool LoggedIn = false;

    QComboBox *cob_yhm = nullptr;
    QLineEdit *edt_mm = nullptr;
    QToolButton *btn_dl = nullptr;
    QToolButton *btn_tc = nullptr;

    void btn_dlClick();
    void btn_tcClick();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void cob_yhmChange();
};
