#pragma once

#include "core/orders.h"
#include "data/dmcode.h"
#include "data/money.h"
#include "orders/businessentrydialog.h"
#include "orders/orderheaderdialog.h"
#include "orders/servicelinedialog.h"
#include "support/screenfixture.h"
#include "support/seed.h"
#include "ui/screens.h"

#include <QDialog>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>

// The business entry screen shown on a fresh database on 5 March 2024, with two car models and
// a price list: 洗车 (XC) 20 for 轿车 and 35 for 越野车, 精洗车 (JXC) 60 for 轿车, 打蜡 (DL) 50 for
// 轿车 only (base 45), 抛光 with a base price only, 镀膜 for 轿车 without a code.
class OrderScreens {
public:
    OrderScreens()
        : fx_(std::make_unique<ScreenFixture>())
    {
        fx_->setClock(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        exec("insert into cxda(cx) values('轿车'),('越野车')");
        exec("insert into fwxm(fwxmmc,pyjm,jg) values('洗车','XC',150000),('精洗车','JXC',500000),"
             "('打蜡','DL',450000),('抛光','PG',800000),('镀膜',null,1000000)");
        exec("insert into cxfwxmjg(fwxmmc,cx,pyjm,jg) values('洗车','轿车','XC',200000),"
             "('精洗车','轿车','JXC',600000),('打蜡','轿车','DL',500000),('洗车','越野车','XC',350000),"
             "('镀膜','轿车',null,1200000)");
    }

    ScreenFixture &fx() { return *fx_; }
    ScriptedPrompt &prompt() { return fx_->prompt(); }
    BusinessEntryDialog *frm() { return screens().businessEntryDialog; }
    OrderHeaderDialog *header() { return screens().orderHeaderDialog; }
    ServiceLineDialog *lineDialog() { return screens().serviceLineDialog; }

    static void exec(const char *sql) { dm().exec(QString::fromUtf8(sql)); }

    // An order stored as the header dialog leaves it, with lines at their prices.
    static Orders::Stored seedOrder(const QString &cx, const QString &bz, const QList<std::pair<QString, int>> &lines)
    {
        const Orders::Stored s = Orders::addOrder(
            { {}, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), Orders::NewOrderNumber(), {}, {}, cx, bz });
        for (const auto &[name, price] : lines)
            Orders::saveLine({ {}, s.yybh, name, cx, Money::fromUnits(price), Money::fromUnits(price) });
        return s;
    }

    // Opens the screen as the main window does; the dialogs it opens are acted on by `act`,
    // which gets each one shown; a dialog `act` leaves open is closed by its window's close box.
    void show(std::function<void(QDialog &)> act = {})
    {
        fx_->onModal([this, act](QDialog &d) {
            opened << d.objectName();
            d.show();
            if (act)
                act(d);
            if (d.isVisible())
                d.close();
            return d.result();
        });
        frm()->show();
    }

    static QStringList orders()
    {
        QStringList out;
        for (const QVariantMap &r : rowsOf(QStringLiteral("select * from yydj order by id")))
            out << r["yybh"].toString() + u'|' + r["cx"].toString() + u'|' + r["bz"].toString() + u'|'
                    + Money::fromDbOrZero(r["hjje"]).toPlainString() + u'|'
                    + Money::fromDbOrZero(r["ssje"]).toPlainString() + u'|' + r["zt"].toString();
        return out;
    }

    static QStringList lines()
    {
        QStringList out;
        for (const QVariantMap &r : rowsOf(QStringLiteral("select * from yyxd order by id")))
            out << r["yybh"].toString() + u'|' + r["xmmc"].toString() + u'|' + r["cx"].toString() + u'|'
                    + Money::fromDbOrZero(r["je"]).toPlainString() + u'|'
                    + Money::fromDbOrZero(r["ssje"]).toPlainString();
        return out;
    }

    QStringList opened;

private:
    std::unique_ptr<ScreenFixture> fx_;
};
