#pragma once

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);

    // The logged-in operator, shown in status panel 1.
    void setOperatorName(const QString &name);
    QString operatorPanelText() const;

    // Whether the desk asks for the card password: the first xtcs row's usepsw, true without a row.
    bool ReadUsePsw();
    bool DeskPasswordOn = true;

    QLineEdit *edt_kh = nullptr;
    QPlainTextEdit *lst_xfxx = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void ShowCategory(const QString &caption);

    QLabel *panelCaption_ = nullptr;
    QLabel *panelOperator_ = nullptr;
};
