#pragma once

#include <QDialog>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The system parameters: the single xtcs row, edited on a copy that only "保存参数" writes.
class TxtcsFrm : public QDialog {
    Q_OBJECT
public:
    explicit TxtcsFrm(QWidget *parent = nullptr);

    QToolButton *ToolButton9 = nullptr; // 保存参数
    QToolButton *ToolButton17 = nullptr; // 关闭
    QLineEdit *edt_jfl = nullptr;
    QCheckBox *chk_usepsw = nullptr;
    QCheckBox *chk_showall = nullptr; // 显示全部功能: the entries the shipped layout hides
    QLineEdit *edt_dxzhanghao = nullptr;
    QLineEdit *edt_dxmm = nullptr;

    // 小票打印: receipts on paper after each swipe and checkout.
    QGroupBox *grp_xpdy = nullptr;
    QCheckBox *chk_dyxp = nullptr; // 打印小票
    QComboBox *cob_dyj = nullptr; // 打印机: the system's default first, then the printers there are
    QComboBox *cob_zk = nullptr; // 纸宽: 58 or 80 millimetres

    // Present but hidden outside the window: the sending switches and the message templates.
    QCheckBox *chk_czsendmsg = nullptr;
    QCheckBox *chk_xfsendmsg = nullptr;
    QCheckBox *chk_dhjfsendmsg = nullptr;
    QGroupBox *sGroupBox1 = nullptr;
    QGroupBox *sGroupBox2 = nullptr;
    QGroupBox *sGroupBox3 = nullptr;
    QPlainTextEdit *memo_czmsg = nullptr;
    QPlainTextEdit *memo_xfmsg = nullptr;
    QPlainTextEdit *memo_dhjfmsg = nullptr;

    // Whether the last showing saved the parameters (the main window then applies the switch).
    bool saved() const { return saved_; }

    void FormShow();
    void FormClose();
    void ToolButton9Click();
    void ToolButton17Click();

    // Placeholder buttons: each appends its placeholder at the end of its template.
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton4Click();
    void ToolButton3Click();
    void ToolButton5Click();
    void btn_2Click();
    void btn_3Click();
    void btn_4Click();
    void btn_5Click();
    void btn_6Click();
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton10Click();
    void ToolButton11Click();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void load();
    QGroupBox *makeReceiptGroup();
    void fillPrinters(const QString &chosen);
    QGroupBox *makeTemplateGroup(const char *name, const QString &title, QPlainTextEdit *&memo,
        const QList<std::pair<const char *, QString>> &buttons);

    bool saved_ = false;
    QVariant rowId_; // the row being edited; invalid while the table has none
    QString storedPassword_; // dxmm as stored (sealed)
    QString shownPassword_; // its clear text as put into the box
};
