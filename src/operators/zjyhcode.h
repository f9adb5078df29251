#pragma once

#include <QDialog>
#include <QVariant>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Adds an operator: its user name, password (typed twice) and remark.
class Tzjyh_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tzjyh_frm(QWidget *parent = nullptr);

    QLineEdit *edt_yhm = nullptr;
    QLineEdit *edt_mm = nullptr;
    QLineEdit *edt_hdmm = nullptr;
    QPlainTextEdit *edt_bz = nullptr;
    QPushButton *BitBtn1 = nullptr; // 增加
    QPushButton *BitBtn2 = nullptr; // 关闭

    // Empties the four fields; the caller does it before every show.
    void clearFields();
    void BitBtn1Click();
    void BitBtn2Click();

    // The id of the operator the last showing added; invalid when it added none.
    QVariant savedId() const { return savedId_; }

private:
    QVariant savedId_;
};
