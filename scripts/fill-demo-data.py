#!/usr/bin/env python3
"""Fills DIR/Database/data.mdb (made by carwash-initdb) with made-up members and their records,
for looking at the screens during development. Not used by the tests.

usage: scripts/fill-demo-data.py DIR [MEMBERS]
"""
import datetime
import random
import sqlite3
import sys

SURNAMES = "王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗"
GIVEN = ["伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明", "超", "秀英", "建华", "志强", "海燕", "晓东"]
MODELS = ["大众朗逸", "丰田卡罗拉", "本田雅阁", "别克英朗", "日产轩逸", "宝马3系", "奥迪A4L", "哈弗H6", "比亚迪汉", "五菱宏光"]
PLATE_LETTERS = "ABCDEFGHJKLM"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    members = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rnd = random.Random(20240315)
    db = sqlite3.connect(sys.argv[1].rstrip("/") + "/Database/data.mdb")
    now = datetime.datetime.now().replace(microsecond=0)
    fmt = "%Y-%m-%d %H:%M:%S"
    with db:
        for m in MODELS:
            db.execute("insert into cxda(cx) values(?)", (m,))
        for i in range(members):
            card = str(100001 + i)
            name = rnd.choice(SURNAMES) + rnd.choice(GIVEN)
            mobile = "13%d%08d" % (rnd.randint(0, 9), rnd.randint(0, 99999999))
            model = rnd.choice(MODELS)
            plate = "晋" + rnd.choice(PLATE_LETTERS) + "%05d" % rnd.randint(0, 99999)
            issued = now - datetime.timedelta(days=rnd.randint(0, 180), minutes=rnd.randint(0, 600))
            if i % 10 == 0:
                issued = now - datetime.timedelta(minutes=rnd.randint(1, 300))
            bought = rnd.choice([10, 20, 30, 50])
            paid = bought * rnd.choice([15, 18, 20]) * 10000
            recharges = [(issued, bought, paid, True)]
            if rnd.random() < 0.3:
                when = issued + (now - issued) * rnd.random()
                extra = rnd.choice([10, 20])
                recharges.append((when, extra, extra * 18 * 10000 + rnd.choice([0, 5000]), False))
            visits = sum(r[1] for r in recharges)
            uses = rnd.randint(0, min(visits, 12))
            if now - issued < datetime.timedelta(days=1):
                uses = min(uses, 1)
            state = "挂失" if rnd.random() < 0.05 else "正常"
            db.execute(
                "insert into hyda(hykh,klx,xm,sj,cx,ye,jf,bkrq,zt,xfmm,sycs,cphm) values(?,?,?,?,?,?,?,?,?,?,?,?)",
                (card, "", name, mobile, model, paid, 0, issued.strftime(fmt), state, "", visits - uses, plate))
            for when, count, amount, first in recharges:
                db.execute(
                    "insert into hyczjl(rq,hykh,klx,xm,lsye,czje,ye,kycs) values(?,?,?,?,?,?,?,?)",
                    (when.strftime(fmt), card, "", name, 0 if first else None, amount, amount if first else None, count))
            left = visits
            for when in sorted(issued + (now - issued) * rnd.random() for _ in range(uses)):
                left -= 1
                when = when.replace(microsecond=0)
                db.execute("insert into hyxfjl(rq,hykh,xm,sj,kycs) values(?,?,?,?,?)",
                           (when.strftime(fmt), card, name, mobile, left))
    db.close()


if __name__ == "__main__":
    main()
