#pragma once

#include <QDialog>
#include <QVariant>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Adds an operator: its user name, password (typed twice) and remark.
class AddOperatorDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddOperatorDialog(QWidget *parent = nullptr);

    QLineEdit *userNameEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *confirmPasswordEdit = nullptr;
    QPlainTextEdit *remarkEdit = nullptr;
    QPushButton *addButton = nullptr; // 增加
    QPushButton *closeButton = nullptr; // 关闭

    // Empties the four fields; the caller does it before every show.
    void clearFields();
    void addOperator();
    void closeScreen();

    // The id of the operator the last showing added; invalid when it added none.
    QVariant savedId() const { return savedId_; }

private:
    QVariant savedId_;
};
