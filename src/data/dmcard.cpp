// The card ledger: every visit and every amount put on a member card goes through here.
#include "data/clock.h"
#include "data/dmcode.h"
#include "data/password.h"

namespace {

// A null QString binds as NULL; the ledger writes empty texts as empty texts, so that
// an equality lookup on them (an empty car model) finds what was written.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QString nowText() { return DbTime::format(Clock::now()); }

} // namespace

void Tdm::RechargeCard(const QString &cardNo, const QString &cardType, const QString &name, Money amount,
    const QString &mobile, const QString &carModel, const QString &plate, const QString &password, int visits)
{
    // Hashing is slow on purpose; it happens before the write lock is taken.
    const QString storedPassword = password.isEmpty() ? QStringLiteral("") : Password::hash(password);

    Transaction tx(db());
    // Card numbers are unique by the issue screen's rule only; with several rows the oldest one counts.
    QSqlQuery card = exec(QStringLiteral("select id,ye,sycs from hyda where hykh=:hykh order by id limit 1"),
        { { "hykh", text(cardNo) } });
    if (!card.next()) {
        exec(QStringLiteral("insert into hyczjl(rq,hykh,xm,klx,lsye,czje,ye,kycs)"
                            "values(:rq,:hykh,:xm,:klx,:lsye,:czje,:ye,:kycs)"),
            { { "rq", nowText() }, { "hykh", text(cardNo) }, { "xm", text(name) }, { "klx", text(cardType) },
                { "lsye", Money().toDb() }, { "czje", amount.toDb() }, { "ye", amount.toDb() }, { "kycs", visits } });
        exec(QStringLiteral("insert into hyda(hykh,klx,cphm,xfmm,xm,sj,cx,ye,jf,bkrq,zt,sycs)"
                            "values(:hykh,:klx,:cphm,:xfmm,:xm,:sj,:cx,:ye,:jf,:bkrq,:zt,:sycs)"),
            { { "hykh", text(cardNo) }, { "klx", text(cardType) }, { "cphm", text(plate) }, { "xfmm", storedPassword },
                { "xm", text(name) }, { "sj", text(mobile) }, { "cx", text(carModel) }, { "ye", amount.toDb() },
                { "jf", Money().toDb() }, { "bkrq", nowText() }, { "zt", QStringLiteral("正常") },
                { "sycs", visits } });
        tx.commit();
        return;
    }

    // Money paid at a recharge reaches the balance the checkout spends, and the record tells
    // the balance before and after as a new card's record does.
    const qint64 id = card.value(0).toLongLong();
    const Money before = Money::fromDbOrZero(card.value(1));
    const Money after = before + amount;
    const qint64 visitsAfter = card.value(2).toLongLong() + visits; // an empty sycs counts as 0
    card.finish();
    exec(QStringLiteral("insert into hyczjl(rq,hykh,xm,klx,lsye,czje,ye,kycs)"
                        "values(:rq,:hykh,:xm,:klx,:lsye,:czje,:ye,:kycs)"),
        { { "rq", nowText() }, { "hykh", text(cardNo) }, { "xm", text(name) }, { "klx", text(cardType) },
            { "lsye", before.toDb() }, { "czje", amount.toDb() }, { "ye", after.toDb() }, { "kycs", visits } });
    exec(QStringLiteral("update hyda set sycs=:sycs,ye=:ye where id=:id"),
        { { "sycs", visitsAfter }, { "ye", after.toDb() }, { "id", id } });
    tx.commit();
}

void Tdm::AddCarModel(const QString &model)
{
    // Taken as given: neither trimmed nor tested.
    Transaction tx(db());
    if (exists(QStringLiteral("select id from cxda where cx=:cx limit 1"), { { "cx", text(model) } }))
        return;
    exec(QStringLiteral("insert into cxda(cx)values(:cx)"), { { "cx", text(model) } });
    tx.commit();
}
