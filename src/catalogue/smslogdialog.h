#pragma once

#include <QDialog>

class FooterGrid;
class MaskedDateEdit;
class QComboBox;
class QToolButton;

// The SMS log: the outbox rows of a date range, by kind and sending status, newest first.
class SmsLogDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmsLogDialog(QWidget *parent = nullptr);

    QToolButton *queryButton = nullptr;
    QToolButton *closeButton = nullptr;
    QToolButton *exportButton = nullptr; // 导出
    MaskedDateEdit *fromDateEdit = nullptr;
    MaskedDateEdit *toDateEdit = nullptr;
    QComboBox *kindCombo = nullptr;
    QComboBox *statusCombo = nullptr;
    FooterGrid *messagesGrid = nullptr;

    void prepareForShow();
    void query();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitRows();
};
