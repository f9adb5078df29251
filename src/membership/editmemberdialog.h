#pragma once

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QPushButton;

// Edits the name, mobile number, car model, state, type, expiry and birthday of one member card. Works on a copy of the
// browser's current row and writes it back by its id on 保存; any other close discards the copy.
class EditMemberDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditMemberDialog(QWidget *parent = nullptr);

    // The row to edit, every hyda column by name; the fields show it at the next showing.
    void setRow(const QVariantMap &row) { row_ = row; }
    // The last showing ended with 保存.
    bool saved() const { return saved_; }

    QLineEdit *cardNumberEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *mobileEdit = nullptr;
    QComboBox *carModelCombo = nullptr;
    QLineEdit *visitsEdit = nullptr;
    QComboBox *stateCombo = nullptr;
    QComboBox *cardTypeCombo = nullptr;
    QLineEdit *expiryEdit = nullptr; // 有效期至, yyyy-MM-dd; empty for none
    QLineEdit *birthdayEdit = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *cancelButton = nullptr;

    void prepareForShow();
    void save();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QVariantMap row_;
    bool saved_ = false;
};
