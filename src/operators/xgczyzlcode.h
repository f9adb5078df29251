#pragma once

#include <QDialog>
#include <QVariant>

class QLineEdit;
class QPushButton;

// Changes the password of the operator selected in operator management.
class Txgmm_frm : public QDialog {
    Q_OBJECT
public:
    explicit Txgmm_frm(QWidget *parent = nullptr);

    QLineEdit *edt_yhm = nullptr; // read-only: the operator whose password changes
    QLineEdit *edt_jmm = nullptr;
    QLineEdit *edt_xmm = nullptr;
    QLineEdit *edt_hdmm = nullptr;
    QPushButton *BitBtn1 = nullptr; // 修改
    QPushButton *BitBtn2 = nullptr; // 关闭

    // Binds the dialog to one operator (invalid id and empty name for none) and empties the
    // three password boxes; the caller does it before every show.
    void setOperator(const QVariant &id, const QString &username);
    void BitBtn1Click();
    void BitBtn2Click();

    // Whether the last showing changed the password.
    bool saved() const { return saved_; }
    QVariant operatorId() const { return id_; }

private:
    QVariant id_;
    bool saved_ = false;
};
