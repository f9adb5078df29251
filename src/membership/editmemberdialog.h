#pragma once

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QPushButton;

// Edits the name, mobile number, car model and state of one member card. Works on a copy of the
// browser's current row and writes it back by its id on 保存; any other close discards the copy.
class EditMemberDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditMemberDialog(QWidget *parent = nullptr);

    // The row to edit, every hyda column by name; the fields show it at the next showing.
    void setRow(const QVariantMap &row) { row_ = row; }
    // The last showing ended with 保存.
    bool saved() const { return saved_; }

    QLineEdit *edt_hykh = nullptr;
    QLineEdit *edt_xm = nullptr;
    QLineEdit *edt_sj = nullptr;
    QComboBox *cob_cx = nullptr;
    QLineEdit *edt_ye = nullptr;
    QComboBox *cob_zt = nullptr;
    QPushButton *btn_1 = nullptr;
    QPushButton *btn_2 = nullptr;

    void FormShow();
    void btn_1Click();
    void btn_2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QVariantMap row_;
    bool saved_ = false;
};
